/*
 * Relays a second start's arguments and working directory to the application as a "secondInstance"
 * event, then raises the window and reports "shown".
 */
#include "bridge/desktop_bridge.h"

#include <flutter/encodable_value.h>

#include "common/hand_over.h"

void DesktopBridge::HandleSecondInstance(const HandOver& hand_over) {
  flutter::EncodableList arguments;
  arguments.reserve(hand_over.arguments.size());
  for (const std::string& argument : hand_over.arguments) {
    arguments.emplace_back(argument);
  }
  flutter::EncodableMap map;
  map.emplace(flutter::EncodableValue("arguments"), flutter::EncodableValue(std::move(arguments)));
  map.emplace(flutter::EncodableValue("workingDirectory"),
              flutter::EncodableValue(hand_over.working_directory));
  // Sent before the window is raised, so the application receives the hand-over ahead of "shown".
  SendEvent("secondInstance", std::make_unique<flutter::EncodableValue>(std::move(map)));
  BringToFront();
  SendEvent("shown");
}
