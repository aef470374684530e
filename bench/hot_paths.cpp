/*
 * Builds the list of things the benchmark times. Each entry has a prepare function, which makes
 * inputs or opens a module instance outside the timed loop, and returns the pass that the loop
 * repeats. Entries with the same group name are compared, ours against its peers, after each time
 * is divided by unitsPerPass, so that number must match the units a pass really handles.
 * Conversion passes run over fixed arrays drawn from constant seeds, while module passes drive an
 * instance through a small host. Libraries are loaded while the list is built and stay loaded,
 * because the prepare functions keep plain pointers to them.
 */
#include "bench/hot_paths.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include "bench/lean_host.h"
#include "convert/list_choices.h"
#include "convert/rounding.h"
#include "convert/ten_digit_text.h"
#include "convert/text_rules.h"
#include "framework/abi/requests.h"
#include "host/loader/module_library.h"

namespace bench {

namespace {

// Passes store their totals here. A volatile write must happen, so the compiler cannot drop the
// loop that produced the value.
volatile std::uint64_t sink;

// Deterministic inputs: the same on every run and machine.
class Random {
public:
    // The seed must not be zero: shifts and exclusive-ors of zero give zero, and the generator
    // would return nothing else.
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // A 64-bit xorshift step: cheap, with the whole state returned as the result. The three shifts
    // belong together, and changing one of them or their order changes every input set and so
    // breaks comparison with earlier figures.
    std::uint64_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state_;
};

// Serves both as the size of the float and text sets and as unitsPerPass of the paths that read
// them, so one change here keeps the time per value right.
constexpr int kFloatCount = 1024;

std::vector<float> randomFiniteFloats() {
    Random random(0x5EED0001);
    std::vector<float> values;
    // Counts accepted values and not draws, because rejected bit patterns must be drawn again for
    // the set to come out full.
    while (values.size() < kFloatCount) {
        const auto bits = static_cast<std::uint32_t>(random.next());
        // An exponent field of all ones means infinity or NaN. About one pattern in 256 is skipped
        // here. As bits are drawn and not values, every other exponent is equally likely, so tiny
        // and huge numbers, subnormals included, are as common as everyday ones.
        if (((bits >> 23) & 0xFF) == 0xFF) continue;
        values.push_back(std::bit_cast<float>(bits));
    }
    return values;
}

// What the voltage text modules show: ten times an audio sample.
std::vector<float> audioVolts() {
    Random random(0x5EED0002);
    std::vector<float> values;
    // Maps [0, 1) to about -10 to 10 volts; a draw of 0.75 becomes 5.0.
    for (int i = 0; i < kFloatCount; ++i) values.push_back(static_cast<float>(random.unit() * 20.0 - 10.0));
    return values;
}

// NUL-terminated texts in one block, for readers that need the terminator
// and readers that take a length alike.
struct Texts {
    // The views point into this block. Moving a Texts keeps the block where it is and the views
    // valid, but a copy would have views that still point into the source's block.
    std::vector<char> storage;
    std::vector<std::string_view> views;
};

Texts packTexts(const std::vector<std::string>& texts) {
    Texts packed;
    // The sizes are summed first so that the block is allocated once. For "12" and "-5" the total
    // is 6, with the texts at offsets 0 and 3, each followed by its terminator.
    std::size_t total = 0;
    for (const std::string& text : texts) total += text.size() + 1;
    packed.storage.resize(total);
    std::size_t at = 0;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const std::string& text : texts) {
        std::memcpy(packed.storage.data() + at, text.c_str(), text.size() + 1);
        spans.push_back({at, text.size()});
        at += text.size() + 1;
    }
    // Views are made from the offsets once the block is filled. Their lengths leave the terminator
    // out, which is still there for strtod and strtol to stop at.
    for (auto [start, size] : spans) packed.views.push_back({packed.storage.data() + start, size});
    return packed;
}

// Decimal texts as the text modules meet them: short typed numbers, ten-digit
// float texts as the float text modules write them, and full-precision
// doubles across the whole range.
enum class DecimalKind { Typed, TenDigit, Full };

// The kind is a template parameter so that each instantiation is a plain function without
// arguments, as the inputs parameter of textReader requires.
template <DecimalKind kind>
Texts decimalTexts() {
    // The kind shifts the seed, so the three sets draw different sequences.
    Random random(0x5EED0003 + static_cast<int>(kind));
    std::vector<std::string> texts;
    char buffer[64];
    for (int i = 0; i < kFloatCount; ++i) {
        if (kind == DecimalKind::Typed) {
            // Whole parts run from -10000 to 9999. All three draws are made even when no decimals
            // are printed, so each text uses the same number of draws. The fraction is cut to the
            // wanted digits and padded with zeros: whole 42, two decimals and fraction 507 give
            // 507 % 100 = 7 and the text "42.07".
            const int whole = static_cast<int>(random.next() % 20000) - 10000;
            const int decimals = static_cast<int>(random.next() % 4);
            const int fraction = static_cast<int>(random.next() % 1000);
            if (decimals == 0)
                std::snprintf(buffer, sizeof buffer, "%d", whole);
            else
                std::snprintf(buffer, sizeof buffer, "%d.%0*d", whole, decimals,
                              fraction % (decimals == 1 ? 10 : decimals == 2 ? 100 : 1000));
        } else if (kind == DecimalKind::TenDigit) {
            // The power runs from 10^-4 to 10^9, so magnitudes reach half a thousand million.
            // Spreading the exponent evenly gives small and large values the same weight in the
            // set.
            const float value = static_cast<float>((random.unit() - 0.5) * std::pow(10.0, static_cast<double>(random.next() % 14) - 4.0));
            dsp2gui::writeTenDigitText(value, buffer);
        } else {
            // Seventeen significant digits are enough to tell any two doubles apart, so these are
            // the longest texts a reader has to handle at full precision. The powers run from
            // 10^-300 to 10^299.
            std::snprintf(buffer, sizeof buffer, "%.17g",
                          (random.unit() - 0.5) * std::pow(10.0, static_cast<double>(random.next() % 600) - 300.0));
        }
        texts.push_back(buffer);
    }
    return packTexts(texts);
}

Texts integerTexts() {
    Random random(0x5EED0004);
    std::vector<std::string> texts;
    for (int i = 0; i < kFloatCount; ++i) {
        // Picks the length first, then cuts a number below 10^10 down to it, so that short texts
        // are as common as long ones. With four digits, 1234567890 is divided by ten six times and
        // leaves 1234. A draw with leading zeros comes out shorter than picked.
        const int digits = 1 + static_cast<int>(random.next() % 10);
        std::int64_t value = static_cast<std::int64_t>(random.next() % 10000000000ull);
        for (int d = digits; d < 10; ++d) value /= 10;
        // Keeps the magnitude within a 32-bit int, also where long has 32 bits, so that none of
        // the compared readers meets an overflow. As no leading zeros are printed, strtol with
        // base 0 reads the texts as decimal and not as octal.
        if (value > 2147483647) value = 2147483647;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%s%lld", random.next() & 1 ? "-" : "", static_cast<long long>(value));
        texts.push_back(buffer);
    }
    return packTexts(texts);
}

}  // namespace

// The list starts "Choice 0,Choice 1" and each tenth entry names its value, three times its
// number: "Choice 9=27". Entries without a value count on from the one before, so the values run 0
// to 8, then 27 to 36, then from 57, and a nearest search meets real gaps. An entry that would
// pass 1000 characters is left out, so the list ends at "Choice 96" with 97 entries in 992
// characters.
std::string thousandUnitList() {
    std::string list;
    for (int i = 0;; ++i) {
        std::string entry = (i ? "," : "") + std::string("Choice ") + std::to_string(i);
        if (i % 10 == 9) entry += "=" + std::to_string(i * 3);
        if (list.size() + entry.size() > 1000) break;
        list += entry;
    }
    return list;
}

namespace {

// ------------------------------------------------------- bare call chain

using Link = intptr_t (*)(void*, std::int32_t, std::int32_t, std::int32_t, void*, float);

// Stands for the cheapest possible callee. The empty asm statement counts as a side effect, so the
// compiler may not fold repeated calls into one, and the result depends on the arguments, so they
// have to be passed.
__attribute__((noinline)) intptr_t bareLink(void* plug, std::int32_t request, std::int32_t index, std::int32_t,
                                            void*, float) {
    asm volatile("" ::: "memory");
    return reinterpret_cast<intptr_t>(plug) + request + index;
}

// Volatile, so the pointer is loaded again for each call and the compiler can neither resolve the
// target nor inline it.
Link volatile gLink = &bareLink;

// `calls` indirect calls with the boundary's six arguments, each through a
// pointer the compiler cannot see through.
std::function<void()> bareChain(std::int64_t calls) {
    return [calls] {
        intptr_t total = 0;
        // Each call adds i + 1, as plug is null and index is 1: three calls give 1 + 2 + 3 = 6.
        // Zero calls are allowed and leave only the store to sink.
        for (std::int64_t i = 0; i < calls; ++i) total += gLink(nullptr, static_cast<std::int32_t>(i), 1, 2, nullptr, 0.0f);
        sink = static_cast<std::uint64_t>(total);
    };
}

// An empty process routine and a plain in-order sum: the floors of sampling.
__attribute__((noinline)) void emptyRoutine(void*, std::int32_t, std::int32_t) { asm volatile("" ::: "memory"); }

// Float addition is not associative, so under strict floating-point rules the compiler must add
// the samples one after the other. That is the least a method can do that sums a block in order.
__attribute__((noinline)) void plainSum(void* samples, std::int32_t offset, std::int32_t count) {
    const float* buffer = static_cast<const float*>(samples) + offset;
    float sum = 0.0f;
    for (std::int32_t i = 0; i < count; ++i) sum += buffer[i];
    sink = std::bit_cast<std::uint32_t>(sum);
}

using Routine = void (*)(void*, std::int32_t, std::int32_t);
// Volatile for the same reason as gLink: the sampling peers must make a true indirect call, even
// to a routine that does nothing.
Routine volatile gEmptyRoutine = &emptyRoutine;
Routine volatile gPlainSum = &plainSum;

// ------------------------------------------------------------ modules

const plughost::ModuleLibrary* loadLibrary(const std::string& directory, const std::string& deliverable) {
    // Each library is loaded on first use and kept until the program ends, so the returned
    // pointers stay valid in every prepare function. The key is the deliverable alone: once one is
    // loaded, a call with a different directory returns that same library.
    static std::map<std::string, std::unique_ptr<plughost::ModuleLibrary>> loaded;
    auto& slot = loaded[deliverable];
    if (!slot) {
        std::string error;
        slot = plughost::ModuleLibrary::load(plughost::modulePath(directory, deliverable), error);
        // Ends the whole run, because figures without one of the modules would be incomplete.
        // Callers can therefore use the result without a null check.
        if (!slot) {
            std::fprintf(stderr, "cannot load %s: %s\n", deliverable.c_str(), error.c_str());
            std::exit(2);
        }
    }
    return slot.get();
}

// The pin table of a deliverable, read once through a throwaway instance.
std::vector<LeanHost::PinInfo> pinTableOf(const plughost::ModuleLibrary& library) {
    LeanHost host(library, {});
    // An instance that cannot be created yields an empty table. The add functions then find no
    // input pin in it and leave the module out, except addLifePath, which counts zero DSP pins.
    if (!host.create()) return {};
    return host.pins();
}

// An output of this kind has no list of its own, so its choices must come from the control
// connected to it. openEventPass plays that control.
bool isListOutput(const LeanHost::PinInfo& pin) {
    return pin.guiSide() && pin.direction == kPinOut && pin.datatype == kPinEnum && !pin.enumList;
}

// A pass that changes a module's main DSP input `events` times, each change
// carried through the host to the GUI part and its output writes (or, with
// relayToGui off, only through the DSP part).
struct EventPass {
    std::unique_ptr<LeanHost> host;
    plughost::TablePin pin{-1};
    std::int32_t datatype = 0;
    // Counts on from one pass to the next and is never reset, so a repeated pass goes on with new
    // values instead of starting over.
    std::int64_t step = 0;
};

// Sixteen events go once through the enum values and the MIDI messages and twice through the eight
// relay texts, so each pass carries the same mix of those.
constexpr int kEventsPerPass = 16;
// Neighbouring texts differ, also from the last back to the first, so every step is a real change
// of the input.
const char* const kRelayTexts[] = {"12.5", "one", "hello there", "", "-3e2", "third", "yes", "0x1F"};
constexpr std::int32_t kMidiMessages[] = {
    0x643C90, 0x003C80, 0x7F0AB0, 0x0005C0, 0x4000E0, 0xF8, 0xFE, 0x40079F,
    0x643C99, 0x2A40B3, 0x0000FC, 0x0040A0, 0x006FD2, 0x7F3C91, 0xF0, 0x3C8F,
};

// Returns null when the instance cannot be created or has no DSP input. The lists are attached
// before open, so that the GUI part finds them from its first moment. The result is a shared
// pointer because std::function needs a copyable closure and the host inside cannot be copied.
std::shared_ptr<EventPass> openEventPass(const plughost::ModuleLibrary& library, bool relayToGui) {
    auto pass = std::make_shared<EventPass>();
    LeanHost::Options options;
    options.relayToGui = relayToGui;
    pass->host = std::make_unique<LeanHost>(library, options);
    if (!pass->host->create()) return nullptr;
    // A control with a list of 16 choices hangs on a list output.
    for (const LeanHost::PinInfo& p : pass->host->pins())
        if (isListOutput(p)) pass->host->setExtraText(p.tablePin, "A,B,C,D,E,F,G,H,I,J,K,L,M,N,O,P");
    // The first DSP input in table order counts as the main one. addEventPaths searches with the
    // same condition, so the datatype it checks is that of the pin driven here.
    const LeanHost::PinInfo* input = pass->host->findPin([](const LeanHost::PinInfo& p) { return p.dspInput(); });
    if (!input) return nullptr;
    pass->pin = input->tablePin;
    pass->datatype = input->datatype;
    pass->host->open();
    return pass;
}

// Sends one change to the input, with a value worked out from the step number, so that two
// instances at the same step do the same work. That is what lets crossingsPerPass count on one
// instance what is timed on another.
void oneEvent(EventPass& pass) {
    LeanHost& host = *pass.host;
    const std::int64_t n = pass.step++;
    switch (pass.datatype) {
        case kPinBool:
            host.setInputBool(pass.pin, static_cast<std::uint8_t>(n & 1));
            break;
        case kPinInt:
            // Jumps about in -1000 to 999: step 1 gives 7919 % 2000 - 1000 = 919 and step 2 gives
            // 838. As 7919 and 2000 share no factor, a value comes back only after 2000 steps.
            host.setInputInt(pass.pin, static_cast<std::int32_t>(n * 7919 % 2000) - 1000);
            break;
        case kPinEnum:
            // Stays within 0 to 15, which fits the 16 choices attached in openEventPass.
            host.setInputEnum(pass.pin, static_cast<std::int16_t>(n % 16));
            break;
        case kPinFloat:
            // Climbs from -37 to 36.63 in steps of 0.37 and then starts again, so the value
            // crosses zero and mostly has decimals.
            host.setInputFloat(pass.pin, static_cast<float>(n % 200) * 0.37f - 37.0f);
            break;
        case kPinText:
            host.setInputText(pass.pin, kRelayTexts[n % 8]);
            break;
        case kPinMidi:
            host.sendMidi(kMidiMessages[n % 16], 64);
            break;
        case kPinVolts:
            // The pass never runs a block, so the clock stays at the start of
            // the block and the DSP part reads the buffer's first sample.
            host.voltsBuffer(pass.pin)[0] = static_cast<float>(n % 200) * 0.01f - 1.0f;
            // The sample has to be in the buffer before this notice, because writing to the buffer
            // tells the module nothing.
            host.changeInput(pass.pin, kPinChanged);
            break;
        default:
            break;
    }
}

// Boundary crossings one pass makes, counted on an instance of its own
// after a warm-up pass: calls into module code and the module's calls back.
HotPath::CrossingSplit crossingsPerPass(const plughost::ModuleLibrary& library, bool relayToGui, int events) {
    auto pass = openEventPass(library, relayToGui);
    if (!pass) return {};
    // The first round takes the work that happens only once, such as first updates after opening,
    // out of the count.
    for (int i = 0; i < events; ++i) oneEvent(*pass);
    const std::int64_t crossings = pass->host->crossings(), entries = pass->host->entries();
    for (int i = 0; i < events; ++i) oneEvent(*pass);
    const std::int64_t newEntries = pass->host->entries() - entries;
    // The host counts crossings in both directions, and entries are those into the module, so the
    // rest are calls back. If crossings grow from 100 to 190 and entries from 40 to 80, the split
    // is 40 and 50.
    return {newEntries, pass->host->crossings() - crossings - newEntries};
}

void addEventPaths(std::vector<HotPath>& paths, const std::string& directory, const std::string& deliverable,
                   bool relayToGui) {
    const plughost::ModuleLibrary* library = loadLibrary(directory, deliverable);
    const auto pins = pinTableOf(*library);
    const auto input = std::find_if(pins.begin(), pins.end(), [](const LeanHost::PinInfo& p) { return p.dspInput(); });
    if (input == pins.end()) return;
    // With the relay off, only modules whose main input is MIDI get a path; the others are left to
    // the relay paths.
    if (!relayToGui && input->datatype != kPinMidi) return;
    // The 64 MIDI events are four full rounds of the 16 messages. Without the relay an event costs
    // less, so a pass takes more of them.
    const int events = relayToGui ? kEventsPerPass : 64;
    const std::string kind = relayToGui ? "relay" : "midi";
    const std::string group = relayToGui ? "relay path per event: " + deliverable : "MIDI intake per event: " + deliverable;

    HotPath ours;
    ours.id = kind + "/" + deliverable;
    ours.group = group;
    ours.label = relayToGui ? "DSP event > host > GUI part > writes" : "DSP part, event to change notice";
    ours.unitsPerPass = events;
    ours.unit = "event";
    ours.budgeted = true;
    ours.throughHost = true;
    // The instance is opened when the benchmark prepares and not while the list is built, so that
    // not all modules are open at once. The returned closure owns the instance, which goes away
    // with it.
    ours.prepare = [library, relayToGui, events]() -> std::function<void()> {
        auto pass = openEventPass(*library, relayToGui);
        return [pass, events] {
            for (int i = 0; i < events; ++i) oneEvent(*pass);
        };
    };
    paths.push_back(ours);

    HotPath peer;
    peer.id = kind + "/" + deliverable + "/bare-chain";
    peer.group = group;
    peer.label = "bare chain of as many indirect calls";
    peer.ours = false;
    peer.unitsPerPass = events;
    peer.unit = "event";
    // Shared, because push_back copies the path: the stored copy and the prepare closure must
    // refer to the same split. It holds the counts only after the peer has been prepared.
    peer.crossingSplit = std::make_shared<HotPath::CrossingSplit>();
    peer.prepare = [library, relayToGui, events, split = peer.crossingSplit]() {
        *split = crossingsPerPass(*library, relayToGui, events);
        // Makes as many calls as the module path has crossings, in both directions together. Both
        // times are divided by the same event count, so the ratio tells how far the module and
        // host are above the bare cost of calling.
        return bareChain(split->entries + split->callbacks);
    };
    paths.push_back(peer);
}

// Sampling of a Volts input, per block, by each method of the module's
// "Sampling Method" list, at 40 Hz and 500 Hz (44.1 kHz) and block sizes 16
// to 4096. A pass is one second of audio in blocks, run as a host runs them
// (events due, the process routine, notices), so that the sampling ticks
// that fall into it are measured with the blocks between them; figures are
// per block, ticks averaged in. The module's share is the method's routine
// and its ticks; the relay stops at the host (the DSP side alone).
constexpr std::int32_t kBlockSizes[] = {16, 64, 256, 1024, 4096};
constexpr float kSamplingRates[] = {40.0f, 500.0f};
constexpr std::int32_t kAudioRate = 44100;

void addSamplingPaths(std::vector<HotPath>& paths, const std::string& directory, const std::string& deliverable) {
    const plughost::ModuleLibrary* library = loadLibrary(directory, deliverable);
    const auto pins = pinTableOf(*library);
    const LeanHost::PinInfo *volts = nullptr, *method = nullptr, *rate = nullptr;
    // Values the DSP part reads: its own inputs and parameters, and GUI-side
    // ones it also reads.
    auto readByDsp = [](const LeanHost::PinInfo& pin) {
        return plughost::indexOf(pin.dspNumber) > 0 && pin.direction != kPinOut && pinIsDspSide(pin.flags);
    };
    for (const LeanHost::PinInfo& pin : pins) {
        // Takes the first Volts input and the first float value, but the sampling method is found
        // by its exact name, since a module may have other lists. A module that lacks one of the
        // three gets no sampling paths.
        if (pin.dspInput() && pin.datatype == kPinVolts && !volts) volts = &pin;
        if (readByDsp(pin) && pin.datatype == kPinEnum && pin.enumList && std::strcmp(pin.name, "Sampling Method") == 0)
            method = &pin;
        if (readByDsp(pin) && pin.datatype == kPinFloat && !rate) rate = &pin;
    }
    if (!volts || !method || !rate) return;
    // Method names and values from the enumeration list ("Start,End,...").
    std::vector<std::pair<std::string, std::int32_t>> methods;
    {
        std::string_view list = method->enumList;
        // Entries without a value count on from the one before: "Start,End=4,All" gives 0, 4 and
        // 5.
        std::int32_t next = 0;
        while (!list.empty()) {
            const std::size_t comma = std::min(list.find(','), list.size());
            std::string_view entry = list.substr(0, comma);
            std::int32_t value = next;
            if (const std::size_t equals = entry.find('='); equals != std::string_view::npos) {
                // from_chars leaves value as it is when it can read no number, so such an entry
                // keeps its counted value.
                std::from_chars(entry.data() + equals + 1, entry.data() + entry.size(), value);
                entry = entry.substr(0, equals);
            }
            methods.push_back({std::string(entry), value});
            next = value + 1;
            list = comma < list.size() ? list.substr(comma + 1) : std::string_view{};
        }
    }
    // Copied out of the pin table because the prepare functions run after this function has
    // returned, when pins and the pointers into it are gone.
    const plughost::TablePin voltsPin = volts->tablePin, methodPin = method->tablePin, ratePin = rate->tablePin;
    const bool methodOnGui = method->guiSide(), rateOnGui = rate->guiSide();
    for (const auto& [name, value] : methods) {
        const bool touchesEverySample = name == "All";
        for (float hertz : kSamplingRates) {
            const std::string rateName = std::to_string(static_cast<int>(hertz)) + "Hz";
            for (std::int32_t blockSize : kBlockSizes) {
                // Rounded up, so a pass covers at least one second: 44100 samples make 2757 blocks
                // of 16 or 11 blocks of 4096.
                const std::int32_t blocks = (kAudioRate + blockSize - 1) / blockSize;
                const std::string group = "sampling per block: " + deliverable + " " + name + ", " + rateName +
                                          ", block " + std::to_string(blockSize);
                const std::string base = "sampling/" + deliverable + "/" + name + "/" + rateName + "/" + std::to_string(blockSize);
                HotPath ours;
                ours.id = base;
                ours.group = group;
                ours.label = "blocks of one second, ticks included";
                ours.unitsPerPass = blocks;
                ours.unit = "block";
                ours.budgeted = true;
                ours.throughHost = true;
                const std::int32_t methodValue = value;
                // The order matters: rate and method are set once the instance is open, and
                // streaming is announced only when the buffer holds its signal, so the timed
                // blocks run with the method under test.
                ours.prepare = [=]() -> std::function<void()> {
                    LeanHost::Options options;
                    options.blockSize = blockSize;
                    options.relayToGui = false;
                    auto host = std::make_shared<LeanHost>(*library, options);
                    if (!host->create()) return [] {};
                    host->open();
                    // A parameter of the GUI side reaches the DSP part through an
                    // edit, one of the DSP side as an input change.
                    if (rateOnGui)
                        host->editFloat(ratePin, hertz);
                    else
                        host->setInputFloat(ratePin, hertz);
                    if (methodOnGui)
                        host->editInt(methodPin, methodValue);
                    else
                        host->setInputEnum(methodPin, static_cast<std::int16_t>(methodValue));
                    float* samples = host->voltsBuffer(voltsPin);
                    // A sine of peak 0.8 filled in once. The pass never rewrites the buffer, so
                    // each block plays the same samples and no signal generation is timed.
                    for (std::int32_t i = 0; i < blockSize; ++i) samples[i] = 0.8f * std::sin(0.01f * static_cast<float>(i));
                    host->changeInput(voltsPin, kPinStreaming);
                    // Three untimed blocks work off the changes made above, so that the switch to
                    // the new method does not count as sampling.
                    for (int i = 0; i < 3; ++i) host->runBlock();
                    return [host, blocks] {
                        for (std::int32_t i = 0; i < blocks; ++i) host->runBlock();
                    };
                };
                paths.push_back(ours);

                // RatioReporter pairs paths by equal group names. This group carries a suffix, so
                // the peer adds no ratio to the printed table and appears by its id in the medians
                // output.
                HotPath peer;
                peer.id = base + (touchesEverySample ? "/plain-sum" : "/empty-routine");
                // Beside the module's share: the floor of what the method does per block.
                peer.group = group + ", module's own share";
                peer.label = touchesEverySample ? "plain in-order float sum, its own" : "empty routine, its own";
                peer.ours = false;
                peer.unitsPerPass = blocks;
                peer.unit = "block";
                peer.prepare = [=]() -> std::function<void()> {
                    auto samples = std::make_shared<std::vector<float>>(static_cast<std::size_t>(blockSize), 0.25f);
                    return [samples, blockSize, blocks, touchesEverySample] {
                        // Read from the volatile pointer once per pass; the calls in the loop stay
                        // indirect because the target is unknown to the compiler.
                        Routine routine = touchesEverySample ? gPlainSum : gEmptyRoutine;
                        for (std::int32_t i = 0; i < blocks; ++i) routine(samples->data(), 0, blockSize);
                    };
                };
                paths.push_back(peer);
            }
        }
    }
}

// makeModule for both parts, Open, Close: what one instance costs the host.
// The host's answers are the least a host does (GetPinCount, zero values).
struct LifeHost {
    std::int32_t dspPins = 0;
};

intptr_t lifeCallback(void* plug, std::int32_t request, std::int32_t, std::int32_t, void* pointer, float) {
    // Both parts share this callback, and the first four bytes of the plug tell which one is
    // calling. They are copied out before any cast, since the real type is not known until then.
    std::uint32_t magic;
    std::memcpy(&magic, plug, sizeof magic);
    if (magic == kDspPlugMagic) {
        auto* host = static_cast<LifeHost*>(static_cast<DspPlug*>(plug)->hostData);
        return request == kDspHostGetPinCount ? host->dspPins : 0;
    }
    // Static, since the address of the empty text is handed to the module and must stay valid
    // after this function returns.
    static char16_t noList[1] = {0};
    static const char empty[1] = "";
    switch (request) {
        case kGuiHostGetPinText:
            return reinterpret_cast<intptr_t>(empty);
        case kGuiHostGetPinValue:
            if (pointer) std::memset(pointer, 0, 4);
            return 0;
        case kGuiHostGetPinExtraText:
            if (pointer) std::memcpy(pointer, noList, sizeof noList);
            return 0;
        default:
            return 0;
    }
}

void addLifePath(std::vector<HotPath>& paths, const std::string& directory, const std::string& deliverable) {
    const plughost::ModuleLibrary* library = loadLibrary(directory, deliverable);
    const auto pins = pinTableOf(*library);
    std::int32_t dspPins = 0;
    // Counts the pins that have a number on the DSP side, each comparison adding 0 or 1. The total
    // is what lifeCallback answers when the DSP part asks for its pin count.
    for (const LeanHost::PinInfo& pin : pins) dspPins += plughost::indexOf(pin.dspNumber) >= 0;
    HotPath ours;
    ours.id = "instance/" + deliverable;
    ours.group = "instance life: " + deliverable;
    ours.label = "makeModule x2, Open x2, Close x2";
    // Matches the four rounds in the pass below. One round makes, opens and closes both parts, so
    // the figure is the cost of a pair. No peer is added, and the row shows no ratio.
    ours.unitsPerPass = 4;
    ours.unit = "instance";
    ours.budgeted = true;
    ours.prepare = [library, dspPins]() -> std::function<void()> {
        auto host = std::make_shared<LifeHost>();
        host->dspPins = dspPins;
        return [library, host] {
            for (int i = 0; i < 4; ++i) {
                auto* dsp = static_cast<DspPlug*>(library->makeModule(0, kMakeDspPart, &lifeCallback, host.get()));
                auto* gui = static_cast<GuiPlug*>(library->makeModule(0, kMakeGuiPart, &lifeCallback, host.get()));
                // Sample rate and block size come before Open, as the DSP part may size its state
                // by them. Both parts are open together, the GUI part closes first, and neither
                // pointer is used after its Close.
                dsp->dispatch(dsp, kDspSetSampleRate, 0, 0, nullptr, 44100.0f);
                dsp->dispatch(dsp, kDspSetBlockSize, 0, 1024, nullptr, 0.0f);
                dsp->dispatch(dsp, kDspOpen, 0, 0, nullptr, 0.0f);
                gui->dispatch(gui, kGuiOpen, 0, 0, nullptr, 0.0f);
                gui->dispatch(gui, kGuiClose, 0, 0, nullptr, 0.0f);
                dsp->dispatch(dsp, kDspClose, 0, 0, nullptr, 0.0f);
            }
        };
    };
    paths.push_back(ours);
}

// ------------------------------------------------ conversion pieces

void addNumberText(std::vector<HotPath>& paths, const std::string& set, std::vector<float> (*inputs)()) {
    const std::string group = "tenDigitText, " + set;
    // The set name is compared as text, and any other name gets the audio id. A further input set
    // needs a case of its own here, or two paths would share an id. addRounding follows the same
    // scheme.
    const std::string base = "ten-digit-text/" + std::string(set == "random finite floats" ? "random" : "audio");
    // This helper runs at once and may capture by reference, but the prepare closure captures by
    // value because it runs after addNumberText has returned. All converters are called through
    // the same kind of function pointer, so the call itself weighs alike on ours and the peers.
    auto add = [&](const std::string& suffix, const std::string& label, bool ours,
                   std::size_t (*write)(float, char*)) {
        HotPath path;
        path.id = base + suffix;
        path.group = group;
        path.label = label;
        path.ours = ours;
        path.budgeted = ours;
        path.unitsPerPass = kFloatCount;
        path.prepare = [inputs, write]() -> std::function<void()> {
            auto values = std::make_shared<std::vector<float>>(inputs());
            return [values, write] {
                char buffer[48];
                std::uint64_t total = 0;
                for (float value : *values) {
                    total += write(value, buffer);
                    // Reading a character back makes the contents of the buffer matter and not
                    // just the returned length.
                    total += static_cast<unsigned char>(buffer[1]);
                }
                sink = total;
            };
        };
        paths.push_back(path);
    };
    add("", "tenDigitText", true, [](float value, char* out) { return dsp2gui::writeTenDigitText(value, out); });
    add("/to_chars", "std::to_chars scientific 9", false, [](float value, char* out) {
        // Nine decimals in scientific form are ten significant digits, the same count as ours. The
        // end is set at 47 of the 48 bytes to leave room for the terminator, which to_chars does
        // not write.
        const auto result = std::to_chars(out, out + 47, value, std::chars_format::scientific, 9);
        *result.ptr = '\0';
        return static_cast<std::size_t>(result.ptr - out);
    });
    add("/snprintf", "snprintf %.9e", false, [](float value, char* out) {
        return static_cast<std::size_t>(std::snprintf(out, 48, "%.9e", static_cast<double>(value)));
    });
}

// roundToInt by the three modes in turn, against the floating-point way of
// the same rule: the difference in double, then lrint (ties to even in the
// default rounding mode).
void addRounding(std::vector<HotPath>& paths, const std::string& set, std::vector<float> (*inputs)()) {
    const std::string group = "roundToInt (modes in turn), " + set;
    const std::string base = "round-to-int/" + std::string(set == "random finite floats" ? "random" : "audio");
    auto add = [&](const std::string& suffix, const std::string& label, bool ours, std::int32_t (*round)(float, double)) {
        HotPath path;
        path.id = base + suffix;
        path.group = group;
        path.label = label;
        path.ours = ours;
        path.budgeted = ours;
        path.unitsPerPass = kFloatCount;
        path.prepare = [inputs, round]() -> std::function<void()> {
            auto values = std::make_shared<std::vector<float>>(inputs());
            return [values, round] {
                static constexpr double kOffsets[] = {dsp2gui::kTruncateOffset, dsp2gui::kRoundOffOffset,
                                                      dsp2gui::kRoundUpOffset};
                std::uint64_t total = 0;
                std::size_t i = 0;
                // The index starts at zero in each pass, so a given value always meets the same
                // mode: values 0, 3 and 6 truncate, 1 and 4 round off, 2 and 5 round up. The cast
                // to unsigned lets the total wrap without signed overflow.
                for (float value : *values) total += static_cast<std::uint32_t>(round(value, kOffsets[i++ % 3]));
                sink = total;
            };
        };
        paths.push_back(path);
    };
    add("", "roundToInt", true, [](float value, double offset) { return dsp2gui::roundToInt(value, offset); });
    add("/lrint", "lrint(value - offset) in double", false, [](float value, double offset) {
        return static_cast<std::int32_t>(std::lrint(static_cast<double>(value) - offset));
    });
}

// The reader is a template parameter and not a function pointer, so that it can be inlined into
// the loop. This applies to ours and the peers alike.
template <class Read>
HotPath textReader(const std::string& id, const std::string& group, const std::string& label, bool ours,
                   Texts (*inputs)(), Read read) {
    HotPath path;
    path.id = id;
    path.group = group;
    path.label = label;
    path.ours = ours;
    path.budgeted = ours;
    path.unitsPerPass = kFloatCount;
    path.prepare = [inputs, read]() -> std::function<void()> {
        auto texts = std::make_shared<Texts>(inputs());
        return [texts, read] {
            std::uint64_t total = 0;
            for (std::string_view text : texts->views) total += read(text);
            sink = total;
        };
    };
    return path;
}

void addReaders(std::vector<HotPath>& paths) {
    struct DecimalSet {
        const char* id;
        const char* name;
        Texts (*texts)();
    };
    for (const DecimalSet& set : {DecimalSet{"typed", "typed numbers", decimalTexts<DecimalKind::Typed>},
                                  DecimalSet{"ten-digit", "ten-digit float texts", decimalTexts<DecimalKind::TenDigit>},
                                  DecimalSet{"full", "17-digit doubles, whole range", decimalTexts<DecimalKind::Full>}}) {
        const std::string group = std::string("parsePlainReal, ") + set.name;
        const std::string id = std::string("plain-real/") + set.id;
        paths.push_back(textReader(id, group, "parsePlainReal", true, set.texts, [](std::string_view text) {
            // Adds up the bits of the double, which keeps the result in use without adding the
            // cost of a floating-point sum to each text.
            return std::bit_cast<std::uint64_t>(dsp2gui::parsePlainReal(text));
        }));
        paths.push_back(textReader(id + "/strtod", group, "strtod", false, set.texts, [](std::string_view text) {
            // strtod takes no length and relies on the terminator that packTexts puts behind each
            // text.
            return std::bit_cast<std::uint64_t>(std::strtod(text.data(), nullptr));
        }));
        paths.push_back(textReader(id + "/from_chars", group, "std::from_chars (double)", false, set.texts,
                                   [](std::string_view text) {
                                       double value = 0.0;
                                       std::from_chars(text.data(), text.data() + text.size(), value);
                                       return std::bit_cast<std::uint64_t>(value);
                                   }));
    }
    const std::string integer = "parsePlainInteger, decimal integers";
    paths.push_back(textReader("plain-integer", integer, "parsePlainInteger", true, integerTexts, [](std::string_view text) {
        return static_cast<std::uint64_t>(dsp2gui::parsePlainInteger(text));
    }));
    paths.push_back(textReader("plain-integer/strtol", integer, "strtol base 0", false, integerTexts, [](std::string_view text) {
        return static_cast<std::uint64_t>(std::strtol(text.data(), nullptr, 0));
    }));
    paths.push_back(textReader("plain-integer/from_chars", integer, "std::from_chars (int32)", false, integerTexts,
                               [](std::string_view text) {
                                   std::int32_t value = 0;
                                   std::from_chars(text.data(), text.data() + text.size(), value);
                                   return static_cast<std::uint64_t>(value);
                               }));
}

// Learning a 1000-unit list and choosing from it.
struct ListFixture {
    // plainSplit points names into this text, so it must not change or move while the fixture is
    // in use. Closures hold the fixture through a shared pointer and never copy it.
    std::string text = thousandUnitList();
    dsp2gui::ListChoices choices;
    // The same list split plainly, for the peers.
    std::vector<std::string_view> names;
    std::vector<std::int16_t> values;
    std::vector<std::int32_t> numbers;

    ListFixture() {
        choices.learn(text, dsp2gui::ListChoices::Reading::AsListed);
        for (std::int32_t i = 0; i < choices.size(); ++i) {
            names.push_back(choices.at(i).name);
            values.push_back(choices.at(i).value);
        }
        Random random(0x5EED0005);
        // Numbers from -50 to 549. By the counting rule the list's values end at 274, so choosing
        // meets numbers below the range, inside it, in its gaps and above it.
        for (int i = 0; i < 256; ++i) numbers.push_back(static_cast<std::int32_t>(random.next() % 600) - 50);
    }
};

// The peer of learning: split at commas and read "=value" into arrays.
void plainSplit(std::string_view text, std::vector<std::string_view>& names, std::vector<std::int16_t>& values) {
    // clear keeps the capacity, so repeated splits of the same list write into memory that is
    // already there, and allocation does not count against the peer.
    names.clear();
    values.clear();
    std::int32_t counter = 0;
    while (true) {
        const std::size_t comma = std::min(text.find(','), text.size());
        std::string_view entry = text.substr(0, comma);
        if (const std::size_t equals = entry.find('='); equals != std::string_view::npos) {
            // A given value replaces the counter and the next entry goes on from it: "A,B=5,C"
            // gives 0, 5 and 6. If no number can be read, the counter stays as it was.
            std::from_chars(entry.data() + equals + 1, entry.data() + entry.size(), counter);
            entry = entry.substr(0, equals);
        }
        names.push_back(entry);
        values.push_back(static_cast<std::int16_t>(counter++));
        // The end is tested after the entry is stored, so an empty text gives one empty entry and
        // a trailing comma gives an empty last one.
        if (comma == text.size()) break;
        text.remove_prefix(comma + 1);
    }
}

void addLists(std::vector<HotPath>& paths) {
    // The units passed in must equal the loop count inside run, because nothing checks them
    // against each other: 256 is the size of numbers, and 64 is the loop bound of the find paths.
    auto make = [&](const std::string& id, const std::string& group, const std::string& label, bool ours,
                    std::int64_t units, std::function<void(ListFixture&)> run) {
        HotPath path;
        path.id = id;
        path.group = group;
        path.label = label;
        path.ours = ours;
        path.budgeted = ours;
        path.unitsPerPass = units;
        path.prepare = [run]() -> std::function<void()> {
            // Each path prepares its own fixture, so paths that learn or split again cannot
            // disturb the data of the others.
            auto fixture = std::make_shared<ListFixture>();
            return [fixture, run] { run(*fixture); };
        };
        paths.push_back(path);
    };
    const std::string learning = "list learning, 1000-unit list";
    make("list/learn", learning, "ListChoices::learn", true, 1, [](ListFixture& f) {
        f.choices.learn(f.text, dsp2gui::ListChoices::Reading::AsListed);
        sink = static_cast<std::uint64_t>(f.choices.size());
    });
    make("list/learn/plain-split", learning, "split into reserved vectors", false, 1, [](ListFixture& f) {
        plainSplit(f.text, f.names, f.values);
        sink = f.names.size();
    });
    const std::string nearest = "list choosing by value (nearest), 1000-unit list";
    make("list/choose-value", nearest, "chooseListValue by Value, checked", true, 256, [](ListFixture& f) {
        std::uint64_t total = 0;
        for (std::int32_t number : f.numbers)
            total += static_cast<std::uint64_t>(dsp2gui::chooseListValue(f.choices, number, 0, true));
        sink = total;
    });
    make("list/choose-value/plain-scan", nearest, "plain nearest scan of the values", false, 256, [](ListFixture& f) {
        std::uint64_t total = 0;
        for (std::int32_t number : f.numbers) {
            // Cut to 16 bits first, since the list's values have 16 bits. The distance is then
            // taken in 32 bits, where the difference of two such values cannot overflow.
            const std::int16_t wanted = dsp2gui::lowSixteenBits(number);
            std::size_t best = 0;
            std::int32_t bestDistance = INT32_MAX;
            for (std::size_t i = 0; i < f.values.size(); ++i) {
                const std::int32_t distance = std::abs(static_cast<std::int32_t>(f.values[i]) - wanted);
                // The strict comparison keeps the earlier entry when two are equally near. With
                // values 8 and 27 side by side, 17 chooses 8 (distance 9 against 10) and 18
                // chooses 27.
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = i;
                }
            }
            total += static_cast<std::uint64_t>(f.values[best]);
        }
        sink = total;
    });
    const std::string index = "list choosing by index, 1000-unit list";
    make("list/choose-index", index, "chooseListValue by Index", true, 256, [](ListFixture& f) {
        std::uint64_t total = 0;
        for (std::int32_t number : f.numbers)
            total += static_cast<std::uint64_t>(dsp2gui::chooseListValue(f.choices, number, 1, true));
        sink = total;
    });
    make("list/choose-index/array", index, "clamped array read", false, 256, [](ListFixture& f) {
        std::uint64_t total = 0;
        // The last valid index, 96 for the 97 entries. Numbers outside are clamped: -3 reads entry
        // 0 and 400 reads entry 96.
        const auto last = static_cast<std::int32_t>(f.values.size()) - 1;
        for (std::int32_t number : f.numbers)
            total += static_cast<std::uint64_t>(f.values[static_cast<std::size_t>(std::clamp<std::int32_t>(dsp2gui::lowSixteenBits(number), 0, last))]);
        sink = total;
    });
    const std::string finding = "list finding a name, 1000-unit list";
    make("list/find", finding, "ListChoices::find", true, 64, [](ListFixture& f) {
        std::uint64_t total = 0;
        // Steps of seven spread the names over the whole list. As 97 is prime, the 64 lookups are
        // all different, so early and late entries both count and every search succeeds.
        for (int i = 0; i < 64; ++i) total += static_cast<std::uint64_t>(f.choices.find(f.names[static_cast<std::size_t>(i * 7) % f.names.size()]));
        sink = total;
    });
    make("list/find/std-find", finding, "std::find over the names", false, 64, [](ListFixture& f) {
        std::uint64_t total = 0;
        for (int i = 0; i < 64; ++i) {
            const std::string_view wanted = f.names[static_cast<std::size_t>(i * 7) % f.names.size()];
            total += static_cast<std::uint64_t>(std::find(f.names.begin(), f.names.end(), wanted) - f.names.begin());
        }
        sink = total;
    });
}

}  // namespace

// Gives code outside this file a way to store a result in sink, which is not visible there.
void keep(std::uint64_t value) { sink = value; }

std::vector<std::string> builtDeliverables() {
    std::vector<std::string> names;
    std::string_view list = DSP2GUI_ALL_MODULES;
    while (!list.empty()) {
        // With no further comma, find returns npos and min turns that into the length, so the last
        // name runs to the end. A trailing comma adds no empty name.
        const std::size_t comma = std::min(list.find(','), list.size());
        names.emplace_back(list.substr(0, comma));
        list = comma < list.size() ? list.substr(comma + 1) : std::string_view{};
    }
    return names;
}

// DSP2GUI_BENCH_MODULE_DIR measures the module files of another build of
// the same modules (an older one, for a before and after).
std::string builtModuleDirectory() {
    const char* other = std::getenv("DSP2GUI_BENCH_MODULE_DIR");
    // A variable that is set but empty counts as not set, so the directory fixed at build time
    // applies.
    return other && *other ? other : DSP2GUI_MODULE_DIR;
}

// Each call of the result sends one event, not a whole pass, so the caller can measure single
// events. The result is an empty function when the module cannot be opened or has no DSP input,
// and calling that throws, so it must be tested first.
std::function<void()> relayEventSource(const std::string& moduleDirectory, const std::string& deliverable) {
    auto pass = openEventPass(*loadLibrary(moduleDirectory, deliverable), true);
    if (!pass) return nullptr;
    return [pass] { oneEvent(*pass); };
}

// Loads every module library in the list as a side effect. Callers that keep references to
// elements, as main does in its benchmark closures, must not let the vector grow or go away
// afterwards.
std::vector<HotPath> allHotPaths(const std::string& moduleDirectory, const std::vector<std::string>& deliverables) {
    std::vector<HotPath> paths;
    addNumberText(paths, "random finite floats", randomFiniteFloats);
    addNumberText(paths, "audio volts", audioVolts);
    addRounding(paths, "random finite floats", randomFiniteFloats);
    addRounding(paths, "audio volts", audioVolts);
    addReaders(paths);
    addLists(paths);
    // Modules without a fitting input add nothing in the event and sampling loops, while
    // addLifePath adds one path for each deliverable. The order here is also the row order of the
    // printed table.
    for (const std::string& deliverable : deliverables) addEventPaths(paths, moduleDirectory, deliverable, false);
    for (const std::string& deliverable : deliverables) addSamplingPaths(paths, moduleDirectory, deliverable);
    for (const std::string& deliverable : deliverables) addEventPaths(paths, moduleDirectory, deliverable, true);
    for (const std::string& deliverable : deliverables) addLifePath(paths, moduleDirectory, deliverable);
    return paths;
}

}  // namespace bench
