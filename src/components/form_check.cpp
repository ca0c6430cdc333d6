#include "components/form_check.h"

#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include "components/text_field.h"

namespace korvanto {

bool checkForm(const std::vector<CustomTextField*>& fields) {
  if (validateFields(fields)) return true;
  CustomTextField* first = nullptr;
  for (CustomTextField* f : fields)
    if (f && !f->error().isEmpty()) {
      first = f;
      break;
    }
  if (!first) return false;
  first->focusForMessage();
  // The messages just shown move the fields below them: the form is laid out anew first.
  QPointer<CustomTextField> field(first);
  QTimer::singleShot(0, first, [field] {
    if (!field) return;
    for (QWidget* p = field->parentWidget(); p; p = p->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(p)) {
        area->ensureWidgetVisible(field, 0, 16);
        break;
      }
  });
  return false;
}

}  // namespace korvanto
