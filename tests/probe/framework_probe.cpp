// A module that exists only for the tests: it exercises the parts of the
// framework that the shipped modules leave alone (repeated pins, own pin
// storage, Volts buffers, deferred calls, routine changes, extra texts) and
// reports what it saw through its outputs.
#include <cstddef>
#include <cstdint>

#include "framework/dsp_module.h"
#include "framework/pin_table.h"
#include "framework/registration.h"

namespace dsp2gui {
namespace {

struct Storage {
    std::int32_t relayOut;
    std::int32_t intIn;
    std::int32_t routine;
    float voltsOut;
};

// DSP numbers: 0 relay out, 1 "Int In", 2 "Routine", 3 "Volts", 4 "Volts Out",
// 5 "Extra" and, when the host holds more pins, further "Extra" pins.
constexpr PinSpec kPins[] = {
    relayOutPin(kPinInt, offsetof(Storage, relayOut)),
    relayInPin(kPinInt),
    {"Int In", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsDsp, offsetof(Storage, intIn)},
    {"Int Out", kPinOut, kPinInt, nullptr, nullptr, kPinFlagsGui, kNoStorage},
    {"Routine", kPinParameter, kPinInt, "0", nullptr, kPinFlagsGuiAlsoDsp, offsetof(Storage, routine)},
    {"List", kPinParameter, kPinEnum, "0", "A,B,C", kPinFlagsGuiParameter, kNoStorage},
    {"Volts", kPinIn, kPinVolts, nullptr, nullptr, kPinFlagsDsp, kNoStorage},
    {"Volts Out", kPinOut, kPinFloat, nullptr, nullptr, kPinFlagsDsp, offsetof(Storage, voltsOut)},
    {"Text Out", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGui, kNoStorage},
    {"Extra", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsDsp | kPinFlagRepeatLast, kNoStorage},
};

constexpr std::int32_t kIntInPin = 1, kRoutinePin = 2, kVoltsPin = 3, kVoltsOutPin = 4;
constexpr std::int32_t kTickReport = 4242;

class ProbeDsp final : public DspModule {
public:
    ProbeDsp(HostCallback callback, void* hostData) noexcept : DspModule(callback, hostData, kPins, &storage_) {}

    void open() override {
        setProcessRoutine(&sleepRoutine);
        DspModule::open();
    }

    // Reports number*100 + status*10 + the status the previously changed
    // pin holds now (9 before any change).
    void onPinChange(Pin& pin) override {
        const std::int32_t previous = lastPin_ >= 0 && getPin(lastPin_) ? getPin(lastPin_)->status() : 9;
        storage_.relayOut = pin.number() * 100 + pin.status() * 10 + previous;
        lastPin_ = pin.number();
        notifyChanged(0);
        if (pin.number() == kIntInPin && storage_.intIn > 0) addDeferredCall(getSampleClock() + storage_.intIn,
                                                                            &deferredRoutine<ProbeDsp, &ProbeDsp::tick>);
        if (pin.number() == kRoutinePin)
            setProcessRoutine(storage_.routine ? &processRoutine<ProbeDsp, &ProbeDsp::sampleVolts> : &sleepRoutine);
        if (pin.number() == kVoltsPin) reportVolts();
    }

    void onMidiData(std::int32_t, std::int32_t, std::int32_t value) override {
        storage_.relayOut = value;
        notifyChanged(0);
    }

private:
    void tick() {
        storage_.relayOut = kTickReport;
        notifyChanged(0);
        reportVolts();
    }

    void sampleVolts(std::int32_t, std::int32_t) { reportVolts(); }

    void reportVolts() {
        Pin* volts = getPin(kVoltsPin);
        storage_.voltsOut = volts ? volts->currentVolts() : -1.0f;
        notifyChanged(kVoltsOutPin);
    }

    Storage storage_{};
    std::int32_t lastPin_ = -1;
};

// Shows the relay value on "Int Out", the list pin's extra text on "Text Out",
// and on Open writes 1 (keep values) or 2 to "Int Out".
class ProbeGui final : public GuiModule {
public:
    using GuiModule::GuiModule;

    void onOpen(bool keepValues) override { setInt(3, keepValues ? 1 : 2); }
    void onPinChanged(GuiPin pin) override {
        if (pin.index() == 1) setInt(3, getInt(1));
        if (pin.index() == 5) setText(8, getExtraText(5));
    }
    void onConnected(std::int32_t tablePin) override { setInt(3, 1000 + tablePin); }
    void onDisconnected(std::int32_t tablePin) override { setInt(3, 2000 + tablePin); }
};

}  // namespace

const ModuleRegistration thisModule{
    "TEST FrameworkProbe",
    "TEST Framework Probe\n" DSP2GUI_CREDIT_LINE "\n\nExercises the framework for the tests.",
    PropertiesRule::Plain,
    makeDspPart<ProbeDsp>,
    makeGuiPart<ProbeGui>,
};

}  // namespace dsp2gui
