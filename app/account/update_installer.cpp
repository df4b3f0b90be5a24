#include "account/update_installer.h"

// The interface's meta-object lives in this unit.
