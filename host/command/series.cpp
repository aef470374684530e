/*
 * Writes a run as CSV rows by reading the instance's own notice and write lists. Two cursors,
 * noticesSeen_ and writesSeen_, mark how far each list has been used, so a record is not reported
 * twice. The advance hook produces a row per sample, and the end of a command adds one for what
 * happened outside a run.
 */
#include "host/command/series.h"

#include <ostream>

#include "framework/abi/pins.h"
#include "host/command/sample_sources.h"
#include "host/pin_text.h"
#include "host/text.h"

namespace plughost::command {

namespace {

// A CSV field: quoted, quotes doubled, when it holds a comma or a quote.
std::string csvField(const std::string& text) {
    // Most fields pass through unchanged; a line break also calls for quotes, or it would split
    // the row.
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

SeriesWriter::SeriesWriter(std::ostream& out, const Instance::Options& options) : out_(out), options_(options) { out_ << "clock,input,relayed,gui_writes\n"; }

// Clears the hook because it holds a pointer to this writer; the instance has to be alive at this
// point.
SeriesWriter::~SeriesWriter() {
    if (instance_) instance_->onAdvance = nullptr;
}

void SeriesWriter::instanceCreated(Instance& instance) {
    instance_ = &instance;
    // The search stops at the first Volts input, whose table pin is later compared with the pin of
    // each Volts command.
    for (const PinInfo& pin : instance.pins())
        if (pin.datatype == kPinVolts && pin.direction == kPinIn) {
            voltsPin_ = pin.tablePin;
            break;
        }
    instance.onAdvance = [this, &instance](int64_t from) { samplesRan(instance, from); };
}

// Replaces the source when the command drives the watched input, then takes what is left in both
// lists. writesSeen_ starts over for the next command, while noticesSeen_ runs on.
void SeriesWriter::commandDone(const Command& command, Instance& instance) {
    if (command.kind == Command::Kind::Volts && command.pin == voltsPin_)
        input_ = makeSampleSource(command.volts, instance.clock(), options_.sampleRate);
    // A run has written its rows as it went; anything else that relayed or
    // wrote gets a row at the present clock.
    const int relays = takeNotices(instance, instance.clock());
    const std::string writes = takeWrites(instance);
    if (command.kind != Command::Kind::Run && (!writes.empty() || relays > 0)) row(instance.clock(), writes);
    // The runner forgets the writes once it has reported them.
    writesSeen_ = 0;
}

// Expects clock() to stand at the end of the stretch already. From 10 to 13 it writes rows 10, 11
// and 12; the writes wait for row 12, and an empty stretch writes nothing.
void SeriesWriter::samplesRan(Instance& instance, int64_t from) {
    const int64_t to = instance.clock();
    for (int64_t clock = from; clock < to; ++clock) {
        takeNotices(instance, clock);
        row(clock, clock + 1 == to ? takeWrites(instance) : std::string());
    }
}

// Stops at the first notice later than `upTo`, which needs the list in clock order. Notices of
// pins other than 0 move the cursor but are neither shown nor counted, so they cause no row by
// themselves.
int SeriesWriter::takeNotices(Instance& instance, int64_t upTo) {
    const auto& notices = instance.dspNotices();
    const PinInfo& relay = instance.pin(0);
    int relays = 0;
    for (; noticesSeen_ < notices.size() && notices[noticesSeen_].clock <= upTo; ++noticesSeen_) {
        const Instance::Notice& notice = notices[noticesSeen_];
        if (notice.dspPin != 0) continue;
        relayed_ = formatPinValue(relay, notice.intValue, notice.floatValue, notice.text);
        ++relays;
    }
    return relays;
}

// Joins the writes not yet seen, with "; " between them. Those naming a pin outside the table are
// passed over, as there is no PinInfo to label them.
std::string SeriesWriter::takeWrites(Instance& instance) {
    std::string writes;
    const auto& all = instance.guiWrites();
    for (; writesSeen_ < all.size(); ++writesSeen_) {
        const Instance::Write& write = all[writesSeen_];
        if (write.tablePin < 0 || static_cast<size_t>(write.tablePin) >= instance.pins().size()) continue;
        const PinInfo& pin = instance.pin(write.tablePin);
        writes += (writes.empty() ? "" : "; ") + pinLabel(pin) + " = " +
                  (write.isText ? plughost::quoted(write.text) : formatPinValue(pin, write.intValue, write.floatValue, write.text));
    }
    return writes;
}

// The input field stays empty until a Volts command has set a source.
void SeriesWriter::row(int64_t clock, const std::string& writes) {
    out_ << clock << ',' << (input_ ? formatFloat(input_(clock)) : std::string()) << ',' << csvField(relayed_) << ','
         << csvField(writes) << '\n';
}

}  // namespace plughost::command
