#include "components/form_check.h"

#include "components/text_field.h"

namespace korvanto {

bool checkForm(const std::vector<CustomTextField*>& fields) {
  if (validateFields(fields)) return true;
  // Unlike a plain check, the first field with a message takes the focus (and comes into
  // sight with it).
  for (CustomTextField* f : fields)
    if (f && !f->error().isEmpty()) {
      f->focusForMessage();
      break;
    }
  return false;
}

}  // namespace korvanto
