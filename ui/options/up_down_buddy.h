#pragma once
// The up-down arrows beside a number field: they and the Up and Down keys in the field step its
// number by one within a range. Typing stays free (digits only), so a number outside the range
// can be typed and is refused by the page's check, which names the range; a spin box would
// silently clamp it instead.

#include <cstdint>

class QLineEdit;
class QWidget;

namespace tollaven {

// Fills `holder` with the two arrows that step `buddy` within minimum..maximum. A step counts
// as the user's edit: the field tells of it as of typed text.
void AttachUpDown(QWidget* holder, QLineEdit* buddy, int32_t minimum, int32_t maximum);

} // namespace tollaven
