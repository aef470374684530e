#include "convert/number_relay_dsp.h"

namespace dsp2gui {

namespace {

constexpr std::int32_t kRelayOutDspPin = 0;
constexpr std::int32_t kInputDspPin = 1;
constexpr std::int32_t kInputTablePin = 2;

}  // namespace

void NumberRelayDsp::open() {
    setProcessRoutine(&sleepRoutine);
    DspModule::open();
    cells_.pins[0].intValue = 0;
}

// Runs on the audio path: one copy and one host request. The whole cell is
// copied, so a float passes bit for bit (NaN payloads and -0.0 included).
void NumberRelayDsp::onPinChange(Pin& pin) {
    if (pin.number() != kInputDspPin) return;
    cells_.pins[0] = cells_.pins[kInputTablePin];
    notifyChanged(kRelayOutDspPin);
}

}  // namespace dsp2gui
