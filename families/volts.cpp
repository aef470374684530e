#include "families/volts.h"

#include <cfloat>
#include <cstdint>

#include "convert/rounding.h"

namespace dsp2gui {

namespace {

// A sample value of 1.0 is 10 volts.
constexpr double kVoltsPerUnit = 10.0;

// sum + sample rounded to single precision. Where floats are evaluated in a
// wider format (x87 without SSE), the store to memory does the rounding;
// rounding the wider sum once more to float still gives the correctly
// rounded single-precision sum, as the wider format has more than twice the
// bits of a float.
inline float addInSinglePrecision(float sum, float sample) noexcept {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
    volatile float rounded = sum + sample;
    return rounded;
#else
    return sum + sample;
#endif
}

// The sample clock `delay` samples from `clock`; the host's 32-bit clock
// wraps.
constexpr std::int32_t clockAfter(std::int32_t clock, std::int32_t delay) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(clock) + static_cast<std::uint32_t>(delay));
}

}  // namespace

float correctedSamplingRate(float rate) noexcept {
    if (!(rate >= kLowestSamplingRate)) return kLowestSamplingRate;  // also NaN
    if (rate > kHighestSamplingRate) return kTooHighSamplingRate;
    return rate;
}

std::int32_t samplingPeriod(float hostRate, float rate) noexcept {
    const double samples = static_cast<double>(hostRate) / static_cast<double>(rate);
    if (!(samples >= 1.0)) return 1;  // also NaN
    if (samples >= 2147483648.0) return INT32_MAX;
    return static_cast<std::int32_t>(samples);
}

// ------------------------------------------------------------ routines

ProcessRoutine VoltsDsp::captureRoutine(SamplingMethod method) noexcept {
    switch (method) {
        case SamplingMethod::Start:
            return processRoutine<VoltsDsp, &VoltsDsp::captureStart>;
        case SamplingMethod::End:
            return processRoutine<VoltsDsp, &VoltsDsp::captureEnd>;
        case SamplingMethod::StartEnd:
            return processRoutine<VoltsDsp, &VoltsDsp::captureStartEnd>;
        case SamplingMethod::All:
            break;
    }
    return processRoutine<VoltsDsp, &VoltsDsp::accumulateAll>;
}

ProcessRoutine VoltsDsp::windDownRoutine(SamplingMethod method) noexcept {
    switch (method) {
        case SamplingMethod::Start:
            return processRoutine<VoltsDsp, &VoltsDsp::idleNow>;
        case SamplingMethod::End:
        case SamplingMethod::StartEnd:
            return processRoutine<VoltsDsp, &VoltsDsp::windDownEnd>;
        case SamplingMethod::All:
            break;
    }
    return processRoutine<VoltsDsp, &VoltsDsp::windDownAll>;
}

// The first sample of the period; then nothing until the next tick.
void VoltsDsp::captureStart(std::int32_t offset, std::int32_t count) noexcept {
    const float* samples = storage_.voltsBuffer;
    if (!samples || count <= 0) return;
    startSample_ = samples[offset];
    setProcessRoutine(&DspModule::idleRoutine);
}

// Only the last sample of the call matters.
void VoltsDsp::captureEnd(std::int32_t offset, std::int32_t count) noexcept {
    const float* samples = storage_.voltsBuffer;
    if (!samples || count <= 0) return;
    endSample_ = samples[offset + count - 1];
}

void VoltsDsp::captureStartEnd(std::int32_t offset, std::int32_t count) noexcept {
    const float* samples = storage_.voltsBuffer;
    if (!samples || count <= 0) return;
    startSample_ = samples[offset];
    endSample_ = samples[offset + count - 1];
    setProcessRoutine(processRoutine<VoltsDsp, &VoltsDsp::captureEnd>);
}

void VoltsDsp::accumulateAll(std::int32_t offset, std::int32_t count) noexcept {
    const float* samples = storage_.voltsBuffer;
    if (!samples || count <= 0) return;
    addSamples(samples + offset, count);
}

void VoltsDsp::idleNow(std::int32_t, std::int32_t) noexcept {
    idle_ = true;
    sleep();
}

void VoltsDsp::windDownEnd(std::int32_t offset, std::int32_t count) noexcept {
    const float* samples = storage_.voltsBuffer;
    if (samples && count > 0) endSample_ = samples[offset + count - 1];
    windDown(count);
}

void VoltsDsp::windDownAll(std::int32_t offset, std::int32_t count) noexcept {
    const float* samples = storage_.voltsBuffer;
    if (samples && count > 0) addSamples(samples + offset, count);
    windDown(count);
}

// In order, each sum rounded to a float: the mean is the one the single
// precision running sum gives, on every target.
void VoltsDsp::addSamples(const float* samples, std::int32_t count) noexcept {
    float sum = sum_;
    for (std::int32_t i = 0; i < count; ++i) sum = addInSinglePrecision(sum, samples[i]);
    sum_ = sum;
    count_ = count > INT32_MAX - count_ ? INT32_MAX : count_ + count;
}

void VoltsDsp::windDown(std::int32_t count) noexcept {
    // remaining never goes below 0, so it cannot overflow however long a
    // host goes on calling after the part asked to sleep.
    const std::int32_t processed = count > 0 ? count : 0;
    remaining_ = remaining_ > processed ? remaining_ - processed : 0;
    if (remaining_ > 0) return;
    idle_ = true;
    sleep();
}

// ---------------------------------------------------------------- tick

void VoltsDsp::sampleTick() noexcept {
    // A chain that starts while a tick of an earlier one is still pending
    // replaces it: that tick, the one not due at the clock scheduled last,
    // neither relays nor goes on, so only one chain samples the input.
    const bool superseded = pendingTicks_ > 1 && getSampleClock() != lastScheduledTick_;
    if (pendingTicks_ > 0) --pendingTicks_;
    if (superseded) {
        if (idle_) sleep();
        return;
    }
    // The input no longer streams (the tick is the one still pending when
    // it turned constant, or fell on the clock of that change): its value
    // was relayed at the change and is relayed once more, but the tick
    // installs no capture routine and schedules no successor, so the
    // wind-down runs out and the part sleeps.
    const Pin* input = getPin(kVoltsPin);
    if (!input || input->status() != kPinStreaming) {
        sendRelay();
        count_ = 0;
        sum_ = 0.0f;
        if (idle_) sleep();
        return;
    }
    // Products and the quotient in double precision, stored as a float.
    switch (method()) {
        case SamplingMethod::Start:
            volts_ = static_cast<float>(static_cast<double>(startSample_) * kVoltsPerUnit);
            setProcessRoutine(captureRoutine(SamplingMethod::Start));  // the first sample of the next period
            break;
        case SamplingMethod::End:
            volts_ = static_cast<float>(static_cast<double>(endSample_) * kVoltsPerUnit);
            break;
        case SamplingMethod::StartEnd:
            volts_ = static_cast<float>((static_cast<double>(endSample_) + static_cast<double>(startSample_)) *
                                        (kVoltsPerUnit / 2.0));
            setProcessRoutine(captureRoutine(SamplingMethod::StartEnd));
            break;
        case SamplingMethod::All:
            // No sample in this period: the previous value is relayed again.
            if (count_ != 0)
                volts_ = static_cast<float>(static_cast<double>(sum_) * kVoltsPerUnit / static_cast<double>(count_));
            break;
    }
    sendRelay();  // at every tick, changed or not
    count_ = 0;
    sum_ = 0.0f;
    if (idle_) {
        // The last tick of a chain whose input stopped streaming.
        sleep();
        return;
    }
    scheduleTick(period_);
}

// ------------------------------------------------------------- changes

PinDatatype VoltsDsp::guiOutputTypeOf(PinTable table) noexcept {
    std::int32_t dspPin = 0;
    for (const PinRow& row : table) {
        if (row.guiOnly()) continue;
        if (dspPin++ == indexOf(kGuiOutputPin)) return row.datatype;
    }
    return kPinEnum;
}

void VoltsDsp::open() {
    setProcessRoutine(captureRoutine(SamplingMethod::End));
    DspModule::open();
    volts_ = 0.0f;
    remaining_ = 0;
    startSample_ = endSample_ = sum_ = 0.0f;
    count_ = 0;
    idle_ = true;
    pendingTicks_ = 0;
    lastScheduledTick_ = 0;
    roundingRule_ = kTruncateRule;
    if (roundsRelay_)
        storage_.linkOut.rounded = 0;
    else
        storage_.linkOut.volts = 0.0f;
    // The GUI output's DSP-side value is never read; it is what the part has
    // always reported: the empty text, an integer 1, or zero of any other
    // type (all bytes zero: 0, 0.0 or FALSE).
    storage_.guiOutput.text = nullptr;  // the widest member: every byte zero
    if (guiOutputType_ == kPinText)
        storage_.guiOutput.text = "";
    else if (guiOutputType_ == kPinInt)
        storage_.guiOutput.intValue = 1;
    hostRate_ = getSampleRate();
    // One tick per second until the rate parameter first changes.
    period_ = samplingPeriod(hostRate_, 1.0f);
}

void VoltsDsp::onPinChange(Pin& pin) {
    switch (pin.number()) {
        case kVoltsPin:
        case kSamplingMethodPin:
            restartSampling();
            return;
        case kSamplingRatePin:
            setPeriod();
            return;
        case kRoundingModePin:
            if (!roundsRelay_) return;
            // The last value, rounded the new way, at once.
            roundingRule_ = roundingRule(storage_.roundingMode);
            sendRelay();
            return;
        default:
            return;
    }
}

void VoltsDsp::restartSampling() noexcept {
    sum_ = 0.0f;
    count_ = 0;
    const Pin* volts = getPin(kVoltsPin);
    if (volts && volts->status() == kPinStreaming) {
        setProcessRoutine(captureRoutine(method()));
        if (idle_) {
            // The first tick comes one host block from now, not one period.
            scheduleTick(getBlockSize());
            notifyChanged(kGuiOutputPin);
        }
        idle_ = false;
        return;
    }
    // A constant input: relay its value now, then one more block of
    // processing before the part sleeps. A running tick chain goes on until
    // the wind-down ends.
    const float sample = volts ? volts->currentVolts() : 0.0f;
    volts_ = static_cast<float>(static_cast<double>(sample) * kVoltsPerUnit);
    sendRelay();
    remaining_ = getBlockSize();
    setProcessRoutine(windDownRoutine(method()));
}

void VoltsDsp::setPeriod() noexcept {
    // The part keeps the corrected rate; the GUI keeps what the user entered.
    storage_.samplingRate = correctedSamplingRate(storage_.samplingRate);
    // The running tick has already been scheduled: the new period starts
    // with the next one.
    period_ = samplingPeriod(hostRate_, storage_.samplingRate);
}

void VoltsDsp::sendRelay() noexcept {
    if (roundsRelay_)
        storage_.linkOut.rounded = roundToInt(volts_, roundingRule_);
    else
        storage_.linkOut.volts = volts_;
    notifyChanged(kRelayPin);
}

void VoltsDsp::scheduleTick(std::int32_t delay) noexcept {
    lastScheduledTick_ = clockAfter(getSampleClock(), delay);
    addDeferredCall(lastScheduledTick_, deferredRoutine<VoltsDsp, &VoltsDsp::sampleTick>);
    ++pendingTicks_;
}

}  // namespace dsp2gui
