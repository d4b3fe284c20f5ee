#pragma once

// The editor classes, one file per family: labels, text edits (with posting
// and key helpers), combo boxes with their item lists and repository items,
// check combo boxes, lookup combo boxes.
#include "platform/ui/CheckComboBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/EditLabel.h"
#include "platform/ui/LookupComboBox.h"
#include "platform/ui/TextEdit.h"
