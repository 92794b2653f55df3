#include <flutter/encodable_value.h>

#include <memory>
#include <string>
#include <utility>

#include "bridge/desktop_bridge.h"

namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

const char* SessionEndReasonName(SessionEndReason reason) {
  switch (reason) {
    case SessionEndReason::kLogoff:
      return "logoff";
    case SessionEndReason::kCloseApp:
      return "closeApp";
    case SessionEndReason::kShutdown:
      break;
  }
  return "shutdown";
}

const char* PowerEventName(PowerChange change) {
  return change == PowerChange::kSuspending ? "suspending" : "resumed";
}

const char* SessionLockEventName(SessionLock lock) {
  return lock == SessionLock::kLocked ? "sessionLocked" : "sessionUnlocked";
}

}  // namespace

void DesktopBridge::SendEvent(const std::string& name, std::unique_ptr<EncodableValue> arguments) {
  // After "quit" the application is done with the host: what happens while
  // the window closes (a menu entry chosen in the same moment, a click, a
  // second start) is not its concern any more.
  if (quit_) {
    return;
  }
  // Without a result object no reply handler is registered, so whatever the
  // application answers is never decoded.
  channel_->InvokeMethod(name, std::move(arguments));
}

void DesktopBridge::OnTrayClicked() {
  SendEvent("trayClicked");
}

void DesktopBridge::OnTrayMenuChosen(int32_t id) {
  // The application numbers its commands from 1; an entry with another id
  // is no command.
  if (id > 0) {
    SendEvent("trayMenu", std::make_unique<EncodableValue>(id));
  }
}

void DesktopBridge::OnCloseRequested() {
  SendEvent("closeRequested");
}

void DesktopBridge::OnShown() {
  SendEvent("shown");
}

void DesktopBridge::OnSecondInstance(const HandOver& hand_over) {
  EncodableList arguments;
  arguments.reserve(hand_over.arguments.size());
  for (const std::string& argument : hand_over.arguments) {
    arguments.emplace_back(argument);
  }
  EncodableMap map;
  map.emplace(EncodableValue("arguments"), EncodableValue(std::move(arguments)));
  map.emplace(EncodableValue("workingDirectory"), EncodableValue(hand_over.working_directory));
  SendEvent("secondInstance", std::make_unique<EncodableValue>(std::move(map)));
}

void DesktopBridge::OnSessionEnding(SessionEndReason reason) {
  EncodableMap arguments;
  arguments.emplace(EncodableValue("reason"), EncodableValue(SessionEndReasonName(reason)));
  SendEvent("sessionEnding", std::make_unique<EncodableValue>(std::move(arguments)));
}

void DesktopBridge::OnPowerChange(PowerChange change) {
  SendEvent(PowerEventName(change));
}

void DesktopBridge::OnSessionLock(SessionLock lock) {
  SendEvent(SessionLockEventName(lock));
}
