/*
 * Writes a run as CSV rows while it is being played. The instance's records are queued as
 * formatted text after each host action, and the advance hook or the end of a command takes them
 * from the queue into rows. The last relayed value and the current input source carry over from
 * row to row.
 */
#include "host/command/scenario/series.h"

#include <ostream>

#include "framework/abi/pins.h"
#include "host/command/scenario/sample_sources.h"
#include "host/report/pin_text.h"
#include "host/text/text.h"

namespace plughost::command {

namespace {

// A CSV field: quoted, quotes doubled, when it holds a comma or a quote.
std::string csvField(const std::string& text) {
    // A line break forces quotes too, since a bare one would end the row.
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// The column names go out at once, so the table has them even if no instance is created. `options`
// is kept by reference and must outlive the writer.
SeriesWriter::SeriesWriter(std::ostream& out, const Instance::Options& options) : out_(out), options_(options) { out_ << "clock,input,relayed,gui_writes\n"; }

// The hook captures this writer, so left in place it would call into a destroyed object. The
// instance must still exist here.
SeriesWriter::~SeriesWriter() {
    if (instance_) instance_->onAdvance = nullptr;
}

void SeriesWriter::instanceCreated(Instance& instance) {
    instance_ = &instance;
    // The first Volts input wins; without one voltsPin_ stays -1.
    for (const PinInfo& pin : instance.pins())
        if (pin.datatype == kPinVolts && pin.direction == kPinIn) {
            voltsPin_ = indexOf(pin.tablePin);
            break;
        }
    instance.onAdvance = [this, &instance](int64_t from) { samplesRan(from, instance.clock()); };
}

// Records of the instance's creation come before its pin table is known.
void SeriesWriter::recordsReady(Instance& instance) {
    if (instance.pins().empty()) return;
    const PinInfo& relay = instance.pin(kLinkOutTablePin);
    for (const Instance::Notice& notice : instance.dspNotices())
        if (notice.dspPin == kLinkOutDspPin)
            relays_.push_back({notice.clock, formatPinValue(relay, notice.intValue, notice.floatValue, notice.text)});
    for (const Instance::Write& write : instance.guiWrites()) {
        // A write to a pin outside the table has no PinInfo to format it with, so it is left out.
        if (indexOf(write.tablePin) < 0 || plughost::row(write.tablePin) >= instance.pins().size()) continue;
        const PinInfo& pin = instance.pin(write.tablePin);
        writes_ += (writes_.empty() ? "" : "; ") + pinLabel(pin) + " = " +
                   (write.isText ? plughost::quoted(write.text)
                                 : formatPinValue(pin, write.intValue, write.floatValue, write.text));
    }
}

// A new source starts at the present clock. Relays and writes are taken after a `run` as well,
// though without a row, so they cannot turn up in the next command's row.
void SeriesWriter::commandDone(const Command& command, Instance& instance) {
    if (command.kind == Command::Kind::Volts && command.pin == voltsPin_)
        input_ = makeSampleSource(command.volts, instance.clock(), options_.sampleRate);
    // A run has written its rows as it went; anything else that relayed or
    // wrote gets a row at the present clock.
    const int relays = takeRelays(instance.clock());
    const std::string writes = takeWrites();
    if (command.kind != Command::Kind::Run && (!writes.empty() || relays > 0)) row(instance.clock(), writes);
}

void SeriesWriter::samplesRan(int64_t from, int64_t to) {
    // The end is exclusive: from 1024 to 1026 gives rows 1024 and 1025, with the writes on 1025
    // alone.
    for (int64_t clock = from; clock < to; ++clock) {
        takeRelays(clock);
        row(clock, clock + 1 == to ? takeWrites() : std::string());
    }
}

// Relies on relays queued in clock order. With relays at 5 and 9, a call with 7 takes the first
// and returns 1, while the second waits. If several are due, the last value stays in relayed_ but
// all are counted.
int SeriesWriter::takeRelays(int64_t upTo) {
    int taken = 0;
    for (; relaysTaken_ < relays_.size() && relays_[relaysTaken_].clock <= upTo; ++relaysTaken_, ++taken)
        relayed_ = relays_[relaysTaken_].value;
    if (relaysTaken_ == relays_.size()) {
        relays_.clear();
        relaysTaken_ = 0;
    }
    return taken;
}

// The swap empties writes_, so each write lands in one row at most.
std::string SeriesWriter::takeWrites() {
    std::string writes;
    writes.swap(writes_);
    return writes;
}

// The input is computed from the clock when the row is written; the relayed value repeats until
// another replaces it.
void SeriesWriter::row(int64_t clock, const std::string& writes) {
    out_ << clock << ',' << (input_ ? formatFloat(input_(clock)) : std::string()) << ',' << csvField(relayed_) << ','
         << csvField(writes) << '\n';
}

}  // namespace plughost::command
