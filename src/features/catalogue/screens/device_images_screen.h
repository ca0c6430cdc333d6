#pragma once
// "Markenlogos": one link field per manufacturer with a preview of the picture, saved
// together. Each field belongs to its manufacturer by id across reloads.
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "features/catalogue/blocs/device_image_bloc.h"

class QLabel;
class QVBoxLayout;

namespace korvanto {

class CustomAppBar;
class CustomTextField;
class LoadingOverlay;
class PageHost;
class UrlImageLoader;
class UrlImageView;

class DeviceImagesScreen : public QWidget {
 public:
  DeviceImagesScreen(std::shared_ptr<DeviceImageBloc> bloc, PageHost& pages,
                     QWidget* parent = nullptr, UrlImageLoader* loader = nullptr);
  ~DeviceImagesScreen() override;

  void render(const DeviceImageState& state);
  // The link field of a manufacturer (tests); nullptr when it has none.
  CustomTextField* linkField(const std::string& manufacturerId) const;
  UrlImageView* preview(const std::string& manufacturerId) const;

 private:
  struct LinkRow {
    QWidget* row;
    UrlImageView* preview;
    CustomTextField* field;
  };
  void save();
  LinkRow makeRow(const Manufacturer& m);

  std::shared_ptr<DeviceImageBloc> bloc_;
  PageHost& pages_;
  UrlImageLoader* loader_;
  CustomAppBar* bar_;
  QWidget* card_;
  QVBoxLayout* rowsColumn_;
  LoadingOverlay* loading_;
  std::map<std::string, LinkRow> rows_;  // by manufacturer id
  std::optional<DeviceImageState> shown_;
};

}  // namespace korvanto
