// The answerer every host in this tree (plughost's Instance, the threaded
// host, the bench's lean host) answers a module's requests through: what
// each request does to the host's side, and the findings a bad request
// gives, worded the same whichever host saw it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/abi/pins.h"
#include "host/protocol/answer_requests.h"

namespace {

using plughost::DspPin;
using plughost::HostFinding;
using plughost::indexOf;
using plughost::TablePin;

// A host that keeps what it was asked, for both parts: DSP pins 0 to 2
// (2 is a Volts input), table pins 0 Text, 1 Float, 2 Int.
struct RecordingHost {
    // ---- DSP side
    bool asleep = false;
    // pinBuffer() hands out this array's address for pin 2 and null for other pins, so a test can
    // compare the answered address with it.
    float samples[4] = {};
    std::vector<DspEvent> events;
    std::vector<std::string> notices;  // "<pin> <text>", "<pin> storage" for SetPinStatus

    // The two clocks differ, 700 against 640, so an answer taken from the wrong one shows.
    int32_t sampleClock() const { return 700; }
    int32_t bufferStartClock() const { return 640; }
    float* pinBuffer(DspPin pin) { return pin == DspPin{2} ? samples : nullptr; }
    // Separates an unknown pin from a pin without a buffer: a buffer request for pin 9 is a
    // finding, one for pin 1 a plain 0.
    bool holdsDspPin(DspPin pin) const { return indexOf(pin) >= 0 && indexOf(pin) < 3; }
    void sleep() { asleep = true; }
    int32_t dspPinCount() const { return 3; }
    void addEvent(const DspEvent& event) { events.push_back(event); }
    // A refused pin leaves no entry. A null text is kept as "storage", apart from an empty one:
    // null on pin 2 gives "2 storage", "" on pin 1 gives "1 ".
    bool takeNotice(DspPin pin, const char* text) {
        if (indexOf(pin) < 0 || indexOf(pin) > 2) return false;
        notices.push_back(std::to_string(indexOf(pin)) + " " + (text ? text : "storage"));
        return true;
    }

    // ---- GUI side
    int32_t datatypes[3] = {kPinText, kPinFloat, kPinInt};
    plughost::HeldNumber numbers[3] = {};
    std::string texts[3];
    std::u16string extras[3];
    int requestsStarted = 0;
    std::vector<std::string> writes;  // "text <pin>", "number <pin> <value> <number>"

    // The accessors below index their arrays unchecked, so a pin must be held against this count
    // before they are called; 3 and -1 have to be turned away first.
    size_t pinCount() const { return 3; }
    void requestStarts() { ++requestsStarted; }
    int32_t datatype(TablePin pin) const { return datatypes[indexOf(pin)]; }
    plughost::HeldNumber& held(TablePin pin) { return numbers[indexOf(pin)]; }
    // The pointer holds until the pin's text is next stored or the host is destroyed.
    const char* textAnswer(TablePin pin) { return texts[indexOf(pin)].c_str(); }
    // Assigning a null pointer to a std::string is undefined, so a null text has to be replaced
    // before it gets here.
    void storeText(TablePin pin, const char* text) { texts[indexOf(pin)] = text; }
    std::u16string_view extraText(TablePin pin) { return extras[indexOf(pin)]; }
    void storeExtraText(TablePin pin, std::string_view text) { extras[indexOf(pin)] = plughost::widenExtraText(text); }
    void textWritten(TablePin pin) { writes.push_back("text " + std::to_string(indexOf(pin))); }
    void numberWritten(TablePin pin, int32_t value, float number) {
        // std::to_string gives a float six decimals, so 2.5f is recorded as "2.500000".
        writes.push_back("number " + std::to_string(indexOf(pin)) + " " + std::to_string(value) + " " +
                         std::to_string(number));
    }

    std::vector<std::string> findings;
    void finding(const HostFinding& finding) { findings.push_back(plughost::findingText(finding)); }
};

TEST(HostRequests, BadRequestsAreFindingsAndChangeNothing) {
    enum class Part { Dsp, Gui };
    struct Case {
        Part part;
        int32_t request;
        int32_t index;
        const char* finding;
    };
    // The bad pins lie on both sides of the valid 0 to 2. The GetPinValue case has a valid pin, so
    // its finding comes from the null pointer alone.
    const Case cases[] = {
        {Part::Dsp, kDspHostAddEvent, 0, "AddEvent with a null event"},
        {Part::Dsp, kDspHostSetPinStatus, 9, "change notice on unknown DSP pin 9"},
        {Part::Dsp, kDspHostSetPinStatus, -1, "change notice on unknown DSP pin -1"},
        {Part::Dsp, 99, 0, "unknown DSP host request 99"},
        {Part::Dsp, kDspHostGetPinBuffer, 9, "GetPinBuffer for unknown DSP pin 9"},
        {Part::Gui, kGuiHostGetPinText, 3, "GUI host request 7 for unknown pin 3"},
        {Part::Gui, kGuiHostSetPinValue, -1, "GUI host request 15 for unknown pin -1"},
        {Part::Gui, kGuiHostGetPinValue, 2, "GetPinValue without a cell on pin 2"},
        {Part::Gui, 3, 0, "unknown GUI host request 3"},
    };
    for (const Case& c : cases) {
        // A fresh host for each case keeps one case's findings and changes out of the next.
        RecordingHost host;
        const intptr_t answer =
            c.part == Part::Dsp ? plughost::answerDspRequest(host, c.request, c.index, nullptr)
                                : plughost::answerGuiRequest(host, c.request, c.index, 5, nullptr, 1.5f);
        EXPECT_EQ(answer, 0) << c.finding;
        // Comparing the whole list demands exactly one finding, in exactly these words.
        EXPECT_EQ(host.findings, std::vector<std::string>{c.finding});
        EXPECT_TRUE(host.events.empty() && host.notices.empty() && host.writes.empty() && !host.asleep)
            << c.finding;
        // The GUI requests carry 5 and 1.5f; had the number slipped into the Float pin, this would
        // read 1.5.
        EXPECT_EQ(host.numbers[1].floatValue, 0.0f) << c.finding;
    }
}

// A null text is named and then answered as the empty text, so the host's
// value and the echo stay what a module that sent "" gets.
TEST(HostRequests, NullTextsAreFindingsAndTakenAsEmpty) {
    RecordingHost host;
    // Starting from "old" proves that the null text really overwrites the value with an empty one
    // and is not just skipped.
    host.texts[0] = "old";
    plughost::answerGuiRequest(host, kGuiHostSetPinText, 0, 0, nullptr, 0.0f);
    plughost::answerDspRequest(host, kDspHostSendText, 1, nullptr);
    EXPECT_EQ(host.findings,
              (std::vector<std::string>{"SetPinText with a null text on pin 0", "SendText with a null text"}));
    EXPECT_EQ(host.texts[0], "");
    EXPECT_EQ(host.writes, std::vector<std::string>{"text 0"});
    // Pin, space and an empty text. Had the null reached takeNotice(), this would be "1 storage",
    // the mark of SetPinStatus.
    EXPECT_EQ(host.notices, std::vector<std::string>{"1 "});
}

TEST(HostRequests, EachRequestReachesTheHostsSide) {
    RecordingHost host;
    EXPECT_EQ(plughost::answerDspRequest(host, kDspHostGetSampleClock, 0, nullptr), 700);
    EXPECT_EQ(plughost::answerDspRequest(host, kDspHostGetBufferStartClock, 2, nullptr), 640);
    EXPECT_EQ(plughost::answerDspRequest(host, kDspHostGetPinCount, 0, nullptr), 3);
    EXPECT_EQ(plughost::answerDspRequest(host, kDspHostGetPinBuffer, 2, nullptr),
              reinterpret_cast<intptr_t>(host.samples));
    // Pin 1 exists but has no buffer, so the answer is 0 without a finding; the last check of this
    // test would catch one.
    EXPECT_EQ(plughost::answerDspRequest(host, kDspHostGetPinBuffer, 1, nullptr), 0);
    EXPECT_EQ(plughost::answerDspRequest(host, kDspHostProcessRoutineChanged, 0, nullptr), 0);
    plughost::answerDspRequest(host, kDspHostSleep, 0, nullptr);
    EXPECT_TRUE(host.asleep);
    // The host keeps its own copy of an event, unlinked from the module's.
    DspEvent other{};
    DspEvent event{720, kEventMidiData, 0x90, 64, nullptr, &other};
    plughost::answerDspRequest(host, kDspHostAddEvent, 0, &event);
    // ASSERT ends the test here if no event arrived, since the next lines read events[0].
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0].timeStamp, 720);
    EXPECT_EQ(host.events[0].next, nullptr);
    char sent[] = "3.5";
    plughost::answerDspRequest(host, kDspHostSendText, 0, sent);
    plughost::answerDspRequest(host, kDspHostSetPinStatus, 2, nullptr);
    EXPECT_EQ(host.notices, (std::vector<std::string>{"0 3.5", "2 storage"}));

    // SetPinValue: Float pins take the number, the others the integer; the
    // other half of the held value stays.
    host.numbers[1].intValue = 4;
    // Both calls send 7 and 2.5. Pin 1 is Float, so it takes 2.5 and keeps its 4; pin 2 is Int, so
    // it takes 7 and keeps its 0.
    plughost::answerGuiRequest(host, kGuiHostSetPinValue, 1, 7, nullptr, 2.5f);
    plughost::answerGuiRequest(host, kGuiHostSetPinValue, 2, 7, nullptr, 2.5f);
    EXPECT_EQ(host.numbers[1].floatValue, 2.5f);
    EXPECT_EQ(host.numbers[1].intValue, 4);
    EXPECT_EQ(host.numbers[2].intValue, 7);
    EXPECT_EQ(host.numbers[2].floatValue, 0.0f);
    float cell = 0.0f;
    // The value comes back through the pointer, which is why a GetPinValue without a cell is a
    // finding.
    plughost::answerGuiRequest(host, kGuiHostGetPinValue, 1, 0, &cell, 0.0f);
    EXPECT_EQ(cell, 2.5f);
    char written[] = "abc";
    plughost::answerGuiRequest(host, kGuiHostSetPinText, 0, 0, written, 0.0f);
    // The text's address is the answer itself, so it is cast back to a pointer before the compare.
    EXPECT_STREQ(reinterpret_cast<const char*>(plughost::answerGuiRequest(host, kGuiHostGetPinText, 0, 0, nullptr, 0)),
                 "abc");
    // The notice carries both numbers as they were sent, not as they are held: pin 1 reports 7
    // although its integer stayed 4.
    EXPECT_EQ(host.writes, (std::vector<std::string>{"number 1 7 2.500000", "number 2 7 2.500000", "text 0"}));
    char list[] = "A,B,C";
    plughost::answerGuiRequest(host, kGuiHostSetPinExtraText, 2, 1000, list, 0.0f);
    EXPECT_EQ(host.extras[2], u"A,B,C");
    // The filler makes a missing terminator visible: with room for three units, "A,B,C" is cut to
    // 'A', ',' and a null, and the u16string below stops at that null.
    char16_t units[3] = {u'#', u'#', u'#'};
    plughost::answerGuiRequest(host, kGuiHostGetPinExtraText, 2, 3, units, 0.0f);
    EXPECT_EQ(std::u16string(units), u"A,");
    // The GUI requests alone are counted: SetPinValue twice, then GetPinValue, SetPinText,
    // GetPinText, SetPinExtraText and GetPinExtraText. A GUI call added above raises this number.
    EXPECT_EQ(host.requestsStarted, 7);
    // The streamed part runs only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(host.findings.empty()) << host.findings.front();
}

TEST(HostRequests, ListTextsWidenOneUnitPerByteWithinTheCapacity) {
    char16_t units[4] = {u'#', u'#', u'#', u'#'};
    // Four bytes meet a capacity of 3: three units are written, 3 is returned and the fourth unit
    // keeps its '#', so this call adds no terminator. Byte 0xE9 must become U+00E9; widened as a
    // signed char it would be U+FFE9.
    EXPECT_EQ(plughost::widenExtraText("\xE9t\xE9!", units, 3), 3u);
    EXPECT_EQ(std::u16string(units, 4), std::u16string(u"\u00E9t\u00E9#"));
    EXPECT_EQ(plughost::widenExtraText(""), u"");
    EXPECT_EQ(plughost::widenExtraText("On,Off"), u"On,Off");
}

}  // namespace
