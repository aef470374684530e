// The host's answers to the requests a module's two parts send it, the one
// switch every host in this tree answers through. A host hands in a side
// for each part and keeps its own storage, threads and records; which
// request does what, and what is wrong with a request, is decided here.
//
// Nothing here allocates: a host that must not allocate on its audio path
// answers through the same code and chooses what a finding costs it
// (a HostFinding carries numbers only).
//
// A DSP side answers:
//   int32_t sampleClock()                  GetSampleClock
//   int32_t bufferStartClock()             GetBufferStartClock
//   float* pinBuffer(DspPin pin)           GetPinBuffer: a Volts input's block buffer, or null
//   bool holdsDspPin(DspPin pin)           the host holds this DSP pin (its table's or beyond)
//   void sleep()                           Sleep
//   int32_t dspPinCount()                  GetPinCount
//   void addEvent(const DspEvent& event)   AddEvent, the event copied with no link
//   bool takeNotice(DspPin pin, const char* text)
//                                          SetPinStatus (text null: the value is in the
//                                          pin's storage) and SendText; false when the
//                                          host holds no such DSP pin
//   void finding(const HostFinding&)
// A GUI side answers, for a table pin the host holds:
//   size_t pinCount()                      table pins the host holds values for
//   void requestStarts()                   before each request is answered
//   int32_t datatype(TablePin pin)
//   HeldNumber& held(TablePin pin)         GetPinValue reads it, SetPinValue writes it
//   const char* textAnswer(TablePin pin)   GetPinText: the held text, valid until the
//                                          part's next request (null: none)
//   void storeText(TablePin pin, const char* text)     SetPinText, never null
//   std::u16string_view extraText(TablePin pin)        GetPinExtraText
//   void storeExtraText(TablePin pin, std::string_view text)   SetPinExtraText
//   void textWritten(TablePin pin)         after SetPinText: echo, pass on to the DSP part
//   void numberWritten(TablePin pin, int32_t value, float number)   after SetPinValue
//   void finding(const HostFinding&)
//
// The request's index is a DSP pin in the DSP part's requests and a table pin
// in the GUI part's; it becomes one here, once, and the sides get it typed.
// A finding keeps the raw index, which may name no pin at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/abi/events.h"
#include "framework/abi/requests.h"
#include "host/protocol/host_protocol.h"

namespace plughost {

// Something wrong with a request a module sent; the host answers it as
// harmlessly as it can and goes on.
struct HostFinding {
    enum class Kind {
        NullEvent,             // AddEvent without an event
        NullSentText,          // SendText without a text
        NoticeOnUnknownPin,    // SetPinStatus or SendText for a DSP pin the host does not hold
        UnknownDspRequest,     // a request code no DSP part sends
        RequestForUnknownPin,  // a GUI request for a pin outside the table
        NullWrittenText,       // SetPinText without a text
        NullValueCell,         // GetPinValue without a cell
        UnknownGuiRequest,     // a request code no GUI part sends
        BufferOfUnknownPin,    // GetPinBuffer or GetBufferStartClock for a DSP pin the host does not hold
    };
    Kind kind;
    int32_t request = 0;  // the request code
    int32_t pin = 0;      // the request's index: the DSP pin (DSP requests) or table pin (GUI requests) it names
};

// The finding in words, as plughost reports it.
std::string findingText(const HostFinding& finding);

// The answers are inlined into each host's callback, so that a measuring
// host pays for the switch what a hand-written one would.
#if defined(__GNUC__)
#define PLUGHOST_ANSWER_INLINE [[gnu::always_inline]] inline
#else
#define PLUGHOST_ANSWER_INLINE inline
#endif

template <class DspSide>
PLUGHOST_ANSWER_INLINE intptr_t answerDspRequest(DspSide& side, int32_t request, int32_t index, void* pointer) {
    const DspPin pin{index};
    switch (request) {
        case kDspHostSetPinStatus:
            if (!side.takeNotice(pin, nullptr))
                side.finding({HostFinding::Kind::NoticeOnUnknownPin, request, index});
            return 0;
        case kDspHostSendText:
            if (!pointer) side.finding({HostFinding::Kind::NullSentText, request, index});
            if (!side.takeNotice(pin, pointer ? static_cast<const char*>(pointer) : ""))
                side.finding({HostFinding::Kind::NoticeOnUnknownPin, request, index});
            return 0;
        case kDspHostGetSampleClock:
            return side.sampleClock();
        case kDspHostGetBufferStartClock:
            if (!side.holdsDspPin(pin)) side.finding({HostFinding::Kind::BufferOfUnknownPin, request, index});
            return side.bufferStartClock();
        case kDspHostGetPinBuffer:
            if (!side.holdsDspPin(pin)) {
                side.finding({HostFinding::Kind::BufferOfUnknownPin, request, index});
                return 0;
            }
            return reinterpret_cast<intptr_t>(side.pinBuffer(pin));
        case kDspHostSleep:
            side.sleep();
            return 0;
        case kDspHostGetPinCount:
            return side.dspPinCount();
        case kDspHostAddEvent: {
            if (!pointer) {
                side.finding({HostFinding::Kind::NullEvent, request, index});
                return 0;
            }
            DspEvent event = *static_cast<const DspEvent*>(pointer);
            event.next = nullptr;
            side.addEvent(event);
            return 0;
        }
        case kDspHostProcessRoutineChanged:
            return 0;
        default:
            side.finding({HostFinding::Kind::UnknownDspRequest, request, index});
            return 0;
    }
}

template <class GuiSide>
PLUGHOST_ANSWER_INLINE intptr_t answerGuiRequest(GuiSide& side, int32_t request, int32_t index, int32_t value,
                                                 void* pointer, float number) {
    side.requestStarts();
    if (index < 0 || static_cast<size_t>(index) >= side.pinCount()) {
        side.finding({HostFinding::Kind::RequestForUnknownPin, request, index});
        return 0;
    }
    const TablePin pin{index};
    switch (request) {
        case kGuiHostSetPinText:
            if (!pointer) side.finding({HostFinding::Kind::NullWrittenText, request, index});
            side.storeText(pin, pointer ? static_cast<const char*>(pointer) : "");
            side.textWritten(pin);
            return 0;
        case kGuiHostGetPinText:
            return reinterpret_cast<intptr_t>(side.textAnswer(pin));
        case kGuiHostGetPinValue:
            if (!pointer) {
                side.finding({HostFinding::Kind::NullValueCell, request, index});
                return 0;
            }
            fillValueCell(pointer, side.datatype(pin), side.held(pin));
            return 0;
        case kGuiHostSetPinValue: {
            HeldNumber& held = side.held(pin);
            held = writtenNumber(side.datatype(pin), value, number, held);
            side.numberWritten(pin, value, number);
            return 0;
        }
        case kGuiHostSetPinExtraText:
            side.storeExtraText(pin, pointer ? static_cast<const char*>(pointer) : "");
            return 0;
        case kGuiHostGetPinExtraText: {
            const std::u16string_view text = side.extraText(pin);
            copyExtraText(text.data(), text.size(), pointer, value);
            return 0;
        }
        default:
            side.finding({HostFinding::Kind::UnknownGuiRequest, request, index});
            return 0;
    }
}

}  // namespace plughost
