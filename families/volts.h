// The DSP half shared by the modules that show an audio-rate voltage in the
// user interface.
//
// It watches the "Volts" input and, while the input streams, takes one value
// per sampling period by the chosen "Sampling Method", converts it to volts
// (a sample value of 1.0 is 10 volts) and relays it: as a float, or rounded
// by "Rounding Mode" to an integer when the module's relay pins are Int
// pins. Everything that differs between the modules is read from their
// tables: the relay pins' type and the type of the GUI output, the one GUI
// pin the DSP half also builds a Pin for. The period is set in
// hertz by the rate parameter. The ticks that end each period are deferred
// calls the part schedules for itself; the host splits its process calls at
// them, so the first call after a tick starts with the sample at the tick.
//
// While the input does not stream (its value is constant) the part relays
// the value at once, processes one more host block and sleeps.
//
// Per sample the routines do only what the method needs: Start reads one
// sample per period, End and Start/End read the last sample of each call
// directly, only All touches every sample. Nothing here allocates, locks or
// formats after Open.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/rounding.h"
#include "families/relay.h"
#include "framework/dsp_module.h"
#include "framework/pin_table.h"

namespace dsp2gui {

// Values of "Sampling Method" ("Start,End,Start/End,All"), read from its
// 16-bit storage as a signed value; anything but 0, 1 and 2 samples as All.
enum class SamplingMethod : std::int16_t {
    Start = 0,     // the first sample of the period
    End = 1,       // the last sample of the period
    StartEnd = 2,  // the mean of the first and the last sample
    All = 3,       // the mean of all samples of the period
};

constexpr SamplingMethod samplingMethodOf(std::int16_t value) noexcept {
    switch (value) {
        case 0:
            return SamplingMethod::Start;
        case 1:
            return SamplingMethod::End;
        case 2:
            return SamplingMethod::StartEnd;
        default:
            return SamplingMethod::All;
    }
}

// Bounds of the rate parameter, in hertz.
inline constexpr float kLowestSamplingRate = 0.0001f;
inline constexpr float kHighestSamplingRate = 500.0f;
// What a rate above the highest one becomes (not the highest one itself).
inline constexpr float kTooHighSamplingRate = 100.0f;

// The rate the part works with: below 0.0001 Hz or NaN gives 0.0001 Hz,
// above 500 Hz gives 100 Hz; exactly 500 Hz stays.
float correctedSamplingRate(float rate) noexcept;

// Samples from one tick to the next: the host rate divided by the rate in
// double precision, truncated toward zero. Kept within 1 ... 2147483647:
// a period of 0 would make every tick schedule its successor at its own
// clock without end, and quotients beyond 32 bits have no integer value.
std::int32_t samplingPeriod(float hostRate, float rate) noexcept;

class VoltsDsp : public DspModule {
public:
    // A pin of the GUI part alone, as wide as any value the host might write
    // through the address the pin reports.
    using GuiSideCell = RelayCell;
    static constexpr std::size_t kMaxGuiSidePins = 5;  // the relay input and up to four GUI settings

    // The variables the host reads and writes through the pins' addresses.
    struct Storage {
        union {
            float volts;
            std::int32_t rounded;
        } linkOut;                // "DSP 2 GUI - Out"
        const float* voltsBuffer;  // "Volts": the host's sample buffer of the current block
        // The GUI output ("Text", "Int", "List", "Float", "Bool"...): set at
        // Open by its row's data type and never changed by the part.
        RelayCell guiOutput;
        std::int16_t samplingMethod;  // "Sampling Method" (SamplingMethod)
        float samplingRate;           // the rate parameter, in hertz, as corrected
        std::int16_t roundingMode;    // "Rounding Mode", in a module whose relay is rounded
        GuiSideCell guiSideCells[kMaxGuiSidePins];
    };

    // Where a table's rows keep their values: the rows the DSP part builds a
    // Pin for take these fields in order, the GUI-only rows the cells.
    static constexpr FieldsThenCells<6> kStoragePlan{
        .fields = {offsetof(Storage, linkOut), offsetof(Storage, voltsBuffer), offsetof(Storage, guiOutput),
                   offsetof(Storage, samplingMethod), offsetof(Storage, samplingRate), offsetof(Storage, roundingMode)},
        .firstCell = offsetof(Storage, guiSideCells),
        .cellSize = sizeof(GuiSideCell),
        .cellCount = kMaxGuiSidePins,
    };

    // DSP pin numbers, the same in every voltage module.
    static constexpr DspPin kRelayPin{0};
    static constexpr DspPin kVoltsPin{1};
    static constexpr DspPin kGuiOutputPin{2};
    static constexpr DspPin kSamplingMethodPin{3};
    static constexpr DspPin kSamplingRatePin{4};
    static constexpr DspPin kRoundingModePin{5};  // only where the relay is rounded

    struct Config {
        PinTable table;  // built with voltsPinTable
    };

    VoltsDsp(HostCallback callback, void* hostData, const Config& config) noexcept
        : DspModule(callback, hostData, config.table, &storage_),
          roundsRelay_(config.table[indexOf(kLinkOutTablePin)].datatype == kPinInt),
          guiOutputType_(guiOutputTypeOf(config.table)) {}

    void open() override;
    void onPinChange(Pin& pin) override;

private:
    // Process routines, each called with a start offset into the "Volts"
    // buffer and a sample count.
    void captureStart(std::int32_t offset, std::int32_t count) noexcept;
    void captureEnd(std::int32_t offset, std::int32_t count) noexcept;
    void captureStartEnd(std::int32_t offset, std::int32_t count) noexcept;
    void accumulateAll(std::int32_t offset, std::int32_t count) noexcept;
    void idleNow(std::int32_t offset, std::int32_t count) noexcept;
    void windDownEnd(std::int32_t offset, std::int32_t count) noexcept;
    void windDownAll(std::int32_t offset, std::int32_t count) noexcept;
    // The deferred call at the end of each sampling period.
    void sampleTick() noexcept;

    // A change of "Volts" or "Sampling Method".
    void restartSampling() noexcept;
    // A change of the rate parameter.
    void setPeriod() noexcept;
    // Stores the relay value for `volts_` and raises the change notice.
    void sendRelay() noexcept;
    void scheduleTick(std::int32_t delay) noexcept;
    void addSamples(const float* samples, std::int32_t count) noexcept;
    void windDown(std::int32_t count) noexcept;
    SamplingMethod method() const noexcept { return samplingMethodOf(storage_.samplingMethod); }

    static ProcessRoutine captureRoutine(SamplingMethod method) noexcept;
    static ProcessRoutine windDownRoutine(SamplingMethod method) noexcept;
    // The data type of the table's GUI output: its third row with a DSP pin.
    static PinDatatype guiOutputTypeOf(PinTable table) noexcept;

    Storage storage_{};
    // Int relay pins carry the volts rounded by "Rounding Mode", any other
    // relay pins the volts as a float.
    bool roundsRelay_;
    PinDatatype guiOutputType_;

    bool idle_ = true;            // no chain of sampling ticks is running
    float startSample_ = 0.0f;    // raw sample captured at the start of a period
    float endSample_ = 0.0f;      // raw sample captured last
    float sum_ = 0.0f;            // raw samples added in single precision, in order
    std::int32_t count_ = 0;      // samples added to sum_
    std::int32_t remaining_ = 0;  // samples left before a wind-down ends
    float volts_ = 0.0f;          // the last value computed, in volts
    float hostRate_ = 0.0f;       // the plug's sample rate at Open
    std::int32_t period_ = 1;     // samples from one tick to the next
    // The rule of the current "Rounding Mode", where the relay is rounded.
    RoundingRule roundingRule_ = kTruncateRule;
    // Ticks scheduled and not yet run, and the clock of the one scheduled
    // last: with more than one pending, the others belong to a chain that a
    // restart replaced.
    std::int32_t pendingTicks_ = 0;
    std::int32_t lastScheduledTick_ = 0;
};

// A voltage module's table: the relay output, "Volts", the GUI output and the
// sampling parameters in this order, then, where the relay is rounded,
// "Rounding Mode" as a DSP pin; GUI-only rows anywhere.
template <ModulePins Pins, std::size_t N>
constexpr std::array<PinRow, N> voltsPinTable(const PinRow (&rows)[N]) noexcept {
    return buildPinTable<Pins>(rows, VoltsDsp::kStoragePlan);
}

}  // namespace dsp2gui
