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
    std::int32_t linkOut;
    std::int32_t intIn;
    std::int32_t routine;
    float voltsOut;
};

enum class Pins : std::int32_t {
    LinkOut,
    LinkIn,
    IntIn,
    IntOut,
    Routine,
    List,
    Volts,
    VoltsOut,
    TextOut,
    Extra,
    Count
};

// DSP numbers: 0 link out, 1 "Int In", 2 "Routine", 3 "Volts", 4 "Volts Out",
// 5 "Extra" and, when the host holds more pins, further "Extra" pins. The
// storage is written in the rows: most pins use their own.
constexpr auto kPins = buildPinTable<Pins>(
    {
        {"DSP 2 GUI - Out", kPinOut, kPinInt, nullptr, nullptr, kPinFlagsLinkOut, offsetof(Storage, linkOut)},
        linkInPin(kPinInt),
        {"Int In", kPinIn, kPinInt, nullptr, nullptr, kPinFlagsDsp, offsetof(Storage, intIn)},
        {"Int Out", kPinOut, kPinInt, nullptr, nullptr, kPinFlagsGui, kNoStorage},
        {"Routine", kPinParameter, kPinInt, "0", nullptr, kPinFlagsGuiAlsoDsp, offsetof(Storage, routine)},
        {"List", kPinParameter, kPinEnum, "0", "A,B,C", kPinFlagsGuiParameter, kNoStorage},
        {"Volts", kPinIn, kPinVolts, nullptr, nullptr, kPinFlagsDsp, kNoStorage},
        {"Volts Out", kPinOut, kPinFloat, nullptr, nullptr, kPinFlagsDsp, offsetof(Storage, voltsOut)},
        {"Text Out", kPinOut, kPinText, nullptr, nullptr, kPinFlagsGui, kNoStorage},
        {"Extra", kPinIn, kPinFloat, nullptr, nullptr, kPinFlagsDsp | kPinFlagRepeatLast, kNoStorage},
    },
    [](std::size_t, const PinRow& row) { return row.storageOffset; });

constexpr DspPin kIntInPin{1}, kRoutinePin{2}, kVoltsPin{3}, kVoltsOutPin{4};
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
        const std::int32_t previous = getPin(lastPin_) ? getPin(lastPin_)->status() : 9;
        storage_.linkOut = indexOf(pin.number()) * 100 + pin.status() * 10 + previous;
        lastPin_ = pin.number();
        notifyChanged(kLinkOutDspPin);
        if (pin.number() == kIntInPin && storage_.intIn > 0)
            addDeferredCall(getSampleClock() + storage_.intIn, &deferredRoutine<ProbeDsp, &ProbeDsp::tick>);
        if (pin.number() == kRoutinePin)
            setProcessRoutine(storage_.routine ? &processRoutine<ProbeDsp, &ProbeDsp::sampleVolts> : &sleepRoutine);
        if (pin.number() == kVoltsPin) reportVolts();
    }

    void onMidiData(std::int32_t, std::int32_t, std::int32_t value) override {
        storage_.linkOut = value;
        notifyChanged(kLinkOutDspPin);
    }

private:
    void tick() {
        storage_.linkOut = kTickReport;
        notifyChanged(kLinkOutDspPin);
        reportVolts();
    }

    void sampleVolts(std::int32_t, std::int32_t) { reportVolts(); }

    void reportVolts() {
        Pin* volts = getPin(kVoltsPin);
        storage_.voltsOut = volts ? volts->currentVolts() : -1.0f;
        notifyChanged(kVoltsOutPin);
    }

    Storage storage_{};
    DspPin lastPin_{-1};  // none yet
};

// Shows the relay value on "Int Out", the list pin's extra text on "Text Out",
// and on Open writes 1 (keep values) or 2 to "Int Out".
class ProbeGui final : public GuiModule {
public:
    using GuiModule::GuiModule;

    void onOpen(bool keepValues) override { setInt(Pins::IntOut, keepValues ? 1 : 2); }
    void onPinChanged(GuiPin pin) override {
        if (pin.as<Pins>() == Pins::LinkIn) setInt(Pins::IntOut, getInt(Pins::LinkIn));
        if (pin.as<Pins>() == Pins::List) setText(Pins::TextOut, getExtraText(Pins::List));
    }
    void onConnected(TablePin tablePin) override { setInt(Pins::IntOut, 1000 + indexOf(tablePin)); }
    void onDisconnected(TablePin tablePin) override { setInt(Pins::IntOut, 2000 + indexOf(tablePin)); }
};

}  // namespace

const ModuleRegistration thisModule{
    .identifier = "TEST FrameworkProbe",
    .about = "TEST Framework Probe\n" DSP2GUI_CREDIT_LINE "\n\nExercises the framework for the tests.",
    .rule = PropertiesRule::Plain,
    .makeDsp = makeDspPart<ProbeDsp>,
    .makeGui = makeGuiPart<ProbeGui>,
};

}  // namespace dsp2gui
