#pragma once
// The rules settings of an organisation. The protection code's fingerprint
// is in the bottom layer, where the protected-section check reads it too.

#include "base/empreinte.h"
