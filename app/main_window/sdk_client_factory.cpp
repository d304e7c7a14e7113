/*
 * Takes a bare SDK object from make and hands it the configured port lists and networks; an empty
 * list or null pointer skips its setter.
 */
#include "app/main_window/sdk_client_factory.h"

namespace velmora::app {

std::unique_ptr<CQZJXSClientEx> SdkClientFactory::Create() const {
  std::unique_ptr<CQZJXSClientEx> client = make();
  if (!control_ports.empty())
    client->SetControlPorts(control_ports);
  if (!image_ports.empty())
    client->SetImagePorts(image_ports);
  if (interfaces)
    client->GetCmdClient().SetNetworkInterfaces(interfaces);
  return client;
}

}  // namespace velmora::app
