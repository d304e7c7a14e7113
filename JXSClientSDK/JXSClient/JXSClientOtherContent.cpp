// Stops of the other kinds of content (screen video and media files). This facade starts
// neither, so there is nothing to stop yet; the slots keep their place for subclasses.
#include "JXSClientSDK/JXSClient/JXSClient.h"

int JXSClient::StopR5MX() {
  return SetError(0);
}

int JXSClient::StopVideoFile() {
  return SetError(0);
}
