#include "e2e/installer_fixture.h"
