/*
 * Holds the one shared state, built once even when threads race for the first call.
 */
#include "JXSClientSDK/JXSClient/QzRdpProvider/QzRdpSharedState.h"

QzRdpSharedState& QzRdpSharedState::Instance() {
  static QzRdpSharedState state;
  return state;
}
