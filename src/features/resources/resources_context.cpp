#include "features/resources/resources_context.h"

#include "components/page_host.h"

namespace korvanto {

PageHost& resourcesPages(const ResourcesContext& context, QWidget* from) {
  return context.pages ? *context.pages : pageHostFor(from);
}

}  // namespace korvanto
