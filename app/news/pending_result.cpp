#include "news/pending_result.h"
