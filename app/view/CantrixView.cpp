#include "app/view/CantrixView.h"
