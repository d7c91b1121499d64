// libsystemd's sd-bus, opened at run time, so that a module loads, and says
// why it cannot reach the bus, where the library is not installed. sd-bus
// rather than libdbus: it keeps no process-wide state to share with a host
// that uses libdbus itself (Electron does), never ends the process when the
// bus goes away, and writes nothing to the standard streams.
#ifndef WV_DBUS_SD_BUS_LIBRARY_H_
#define WV_DBUS_SD_BUS_LIBRARY_H_

#include <string>

#include "wv/dbus/sd_bus_wire.h"
#include "wv/immortal.h"
#include "wv/posix/library.h"

namespace wv::dbus {

struct SdBusLibrary {
  sd::OpenUserFunction openUser;
  sd::CloseUnrefFunction closeUnref;
  sd::IsOpenFunction isOpen;
  sd::IsReadyFunction isReady;
  sd::GetFdFunction getFd;
  sd::GetEventsFunction getEvents;
  sd::GetTimeoutFunction getTimeout;
  sd::ProcessFunction process;
  sd::MessageNewMethodCallFunction messageNewMethodCall;
  sd::MessageAppendBasicFunction messageAppendBasic;
  sd::CallFunction call;
  sd::MessageRefFunction messageRef;
  sd::MessageUnrefFunction messageUnref;
  sd::MessageReadBasicFunction messageReadBasic;
  sd::MessageEnterContainerFunction messageEnterContainer;
  sd::MessageExitContainerFunction messageExitContainer;
  sd::MessagePeekTypeFunction messagePeekType;
  sd::ErrorFreeFunction errorFree;
  sd::AddMatchAsyncFunction addMatchAsync;
  sd::SlotUnrefFunction slotUnref;
};

namespace detail {

// Every entry point, looked up once. Never destroyed, so never closed: a
// connection that lives until the process exits may still be closed through
// it. Hidden, as the frame's other function-local statics: each module has
// its own, whatever else the process has loaded.
[[gnu::visibility("hidden")]] inline const RuntimeLibrary<SdBusLibrary>& Loaded() {
  static const Immortal<RuntimeLibrary<SdBusLibrary>> library(
      "libsystemd.so.0", [](DynamicLibrary& library, SdBusLibrary& l) {
        library.Find("sd_bus_open_user", &l.openUser);
        library.Find("sd_bus_close_unref", &l.closeUnref);
        library.Find("sd_bus_is_open", &l.isOpen);
        library.Find("sd_bus_is_ready", &l.isReady);
        library.Find("sd_bus_get_fd", &l.getFd);
        library.Find("sd_bus_get_events", &l.getEvents);
        library.Find("sd_bus_get_timeout", &l.getTimeout);
        library.Find("sd_bus_process", &l.process);
        library.Find("sd_bus_message_new_method_call", &l.messageNewMethodCall);
        library.Find("sd_bus_message_append_basic", &l.messageAppendBasic);
        library.Find("sd_bus_call", &l.call);
        library.Find("sd_bus_message_ref", &l.messageRef);
        library.Find("sd_bus_message_unref", &l.messageUnref);
        library.Find("sd_bus_message_read_basic", &l.messageReadBasic);
        library.Find("sd_bus_message_enter_container", &l.messageEnterContainer);
        library.Find("sd_bus_message_exit_container", &l.messageExitContainer);
        library.Find("sd_bus_message_peek_type", &l.messagePeekType);
        library.Find("sd_bus_error_free", &l.errorFree);
        library.Find("sd_bus_add_match_async", &l.addMatchAsync);
        library.Find("sd_bus_slot_unref", &l.slotUnref);
      });
  return *library;
}

}  // namespace detail

// Null when the library or one of its entry points is missing; the
// library's own words for why in SdBusError().
inline const SdBusLibrary* SdBus() { return detail::Loaded().Get(); }
inline const std::string& SdBusError() { return detail::Loaded().Error(); }

}  // namespace wv::dbus

#endif  // WV_DBUS_SD_BUS_LIBRARY_H_
