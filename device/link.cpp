#include "device/link.h"

#include "device/port_link.h"

namespace {

PortLink port_link;
Link* installed_link = &port_link;

}  // namespace

void InstallLink(Link* link) { installed_link = link != nullptr ? link : &port_link; }

Link& InstalledLink() { return *installed_link; }
