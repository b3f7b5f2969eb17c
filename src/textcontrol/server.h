#pragma once
// The library's life as a component server: how many controls live and how many locks hosts
// hold, which decide whether it may be unloaded.
namespace Versolin {

void ObjectCreated();
void ObjectDestroyed();
void ServerLocked(bool lock);
bool ServerInUse();

} // namespace Versolin
