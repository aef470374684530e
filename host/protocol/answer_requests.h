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
//   float* pinBuffer(int32_t dspPin)       GetPinBuffer: a Volts input's block buffer, or null
//   bool holdsDspPin(int32_t dspPin)       the host holds this DSP pin (its table's or beyond)
//   void sleep()                           Sleep
//   int32_t dspPinCount()                  GetPinCount
//   void addEvent(const DspEvent& event)   AddEvent, the event copied with no link
//   bool takeNotice(int32_t dspPin, const char* text)
//                                          SetPinStatus (text null: the value is in the
//                                          pin's storage) and SendText; false when the
//                                          host holds no such DSP pin
//   void finding(const HostFinding&)
// A GUI side answers, for a table pin the host holds:
//   size_t pinCount()                      table pins the host holds values for
//   void requestStarts()                   before each request is answered
//   int32_t datatype(int32_t tablePin)
//   HeldNumber& held(int32_t tablePin)     GetPinValue reads it, SetPinValue writes it
//   const char* textAnswer(int32_t tablePin)
//                                          GetPinText: the held text, valid until the
//                                          part's next request (null: none)
//   void storeText(int32_t tablePin, const char* text)     SetPinText, never null
//   std::u16string_view extraText(int32_t tablePin)        GetPinExtraText
//   void storeExtraText(int32_t tablePin, std::string_view text)   SetPinExtraText
//   void textWritten(int32_t tablePin)     after SetPinText: echo, pass on to the DSP part
//   void numberWritten(int32_t tablePin, int32_t value, float number)   after SetPinValue
//   void finding(const HostFinding&)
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
    int32_t pin = 0;      // the DSP pin (DSP requests) or table pin (GUI requests) it names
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
    switch (request) {
        case kDspHostSetPinStatus:
            if (!side.takeNotice(index, nullptr))
                side.finding({HostFinding::Kind::NoticeOnUnknownPin, request, index});
            return 0;
        case kDspHostSendText:
            if (!pointer) side.finding({HostFinding::Kind::NullSentText, request, index});
            if (!side.takeNotice(index, pointer ? static_cast<const char*>(pointer) : ""))
                side.finding({HostFinding::Kind::NoticeOnUnknownPin, request, index});
            return 0;
        case kDspHostGetSampleClock:
            return side.sampleClock();
        case kDspHostGetBufferStartClock:
            if (!side.holdsDspPin(index)) side.finding({HostFinding::Kind::BufferOfUnknownPin, request, index});
            return side.bufferStartClock();
        case kDspHostGetPinBuffer:
            if (!side.holdsDspPin(index)) {
                side.finding({HostFinding::Kind::BufferOfUnknownPin, request, index});
                return 0;
            }
            return reinterpret_cast<intptr_t>(side.pinBuffer(index));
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
    switch (request) {
        case kGuiHostSetPinText:
            if (!pointer) side.finding({HostFinding::Kind::NullWrittenText, request, index});
            side.storeText(index, pointer ? static_cast<const char*>(pointer) : "");
            side.textWritten(index);
            return 0;
        case kGuiHostGetPinText:
            return reinterpret_cast<intptr_t>(side.textAnswer(index));
        case kGuiHostGetPinValue:
            if (!pointer) {
                side.finding({HostFinding::Kind::NullValueCell, request, index});
                return 0;
            }
            fillValueCell(pointer, side.datatype(index), side.held(index));
            return 0;
        case kGuiHostSetPinValue: {
            HeldNumber& held = side.held(index);
            held = writtenNumber(side.datatype(index), value, number, held);
            side.numberWritten(index, value, number);
            return 0;
        }
        case kGuiHostSetPinExtraText:
            side.storeExtraText(index, pointer ? static_cast<const char*>(pointer) : "");
            return 0;
        case kGuiHostGetPinExtraText: {
            const std::u16string_view text = side.extraText(index);
            copyExtraText(text.data(), text.size(), pointer, value);
            return 0;
        }
        default:
            side.finding({HostFinding::Kind::UnknownGuiRequest, request, index});
            return 0;
    }
}

}  // namespace plughost
