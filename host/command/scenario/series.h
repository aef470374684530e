// `plughost run --series FILE.csv`: the run as a table of samples, for plots
// of what a module makes of a signal. One row per sample the DSP part runs:
//
//   clock,input,relayed,gui_writes
//   1024,0.0232,0.2319727838,"3 ""Text"" = ""0.2319727838"""
//
// clock: the host's sample clock; input: the sample on the module's Volts
// input (empty without one); relayed: the value the DSP part last sent over
// its relay pin, as the GUI part receives it; gui_writes: the writes the GUI
// part made by the end of that stretch of samples, "; " between them. Writes
// made outside `run` lines get a row of their own at the clock they happened.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/command/scenario/scenario_runner.h"
#include "host/protocol/instance.h"

namespace plughost::command {

class SeriesWriter final : public ScenarioRunner::Observer {
public:
    // `options` are the runner's host options (the sample rate of its sources).
    SeriesWriter(std::ostream& out, const Instance::Options& options);
    // Unhooks from the instance, which may outlive the writer.
    ~SeriesWriter() override;

    void instanceCreated(Instance& instance) override;
    void recordsReady(Instance& instance) override;
    void commandDone(const Command& command, Instance& instance) override;

private:
    struct Relay {
        int64_t clock;
        std::string value;
    };

    void samplesRan(int64_t from, int64_t to);
    // Takes the relays up to a clock into relayed_; how many there were.
    int takeRelays(int64_t upTo);
    std::string takeWrites();
    void row(int64_t clock, const std::string& writes);

    std::ostream& out_;
    const Instance::Options& options_;
    Instance* instance_ = nullptr;
    int32_t voltsPin_ = -1;
    SampleSource input_;
    // What the host actions since the last row left: the relays and writes
    // of one stretch of samples at most, so the writer keeps no history.
    std::vector<Relay> relays_;
    size_t relaysTaken_ = 0;
    std::string writes_;
    std::string relayed_;
};

}  // namespace plughost::command
