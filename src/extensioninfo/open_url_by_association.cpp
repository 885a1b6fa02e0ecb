/*
 * Looks up the ".htm" association, joins its command template with the address into a launch
 * command and hands that to the shell.
 */
#include "extensioninfo/open_url_by_association.h"

#include "extensioninfo/association_lookup.h"
#include "extensioninfo/launch_command.h"

namespace crovanta::extensioninfo {

bool OpenUrlByAssociation(const std::string& address, const platform::Registry& registry,
                          const platform::Shell& shell) {
  const AssociationRecord association =
      AssociationLookup(registry, shell).GetExtensionInfo(".htm");
  // An extension can be registered without any command, so being found is not enough.
  if (!association.found || association.command.empty()) {
    return false;
  }
  const LaunchCommand launch = BuildLaunchCommand(shell, association.command, address);
  return shell.StartProgram(launch.program, launch.parameters);
}

}  // namespace crovanta::extensioninfo
