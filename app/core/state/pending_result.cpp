#include "core/state/pending_result.h"
