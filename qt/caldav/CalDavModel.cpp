// SPDX-License-Identifier: MIT
#include "hebdora/qt/caldav/CalDavModel.h"

#include "hebdora/qt/EventRoles.h"
#include "hebdora/qt/caldav/CalDavClient.h"

namespace hebdora {

class CalDavModel::Private {
 public:
  CalDavClient* client = nullptr;
};

CalDavModel::CalDavModel(CalDavClient* client, QObject* parent)
    : QAbstractListModel(parent), d(std::make_unique<Private>()) {
  d->client = client;
}

CalDavModel::~CalDavModel() = default;

int CalDavModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 0; }

QVariant CalDavModel::data(const QModelIndex&, int) const { return {}; }

QHash<int, QByteArray> CalDavModel::roleNames() const { return eventRoleNames(); }

CalDavClient* CalDavModel::client() const noexcept { return d->client; }

}  // namespace hebdora
