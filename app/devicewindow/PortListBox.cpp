/*
 * Keeps the list sorted by inserting each port at its place, with the port's pointer and a check
 * box in the item. Row lookups return null or false for a row that does not exist.
 */
#include "app/devicewindow/PortListBox.h"

#include <algorithm>
#include <cstring>

#include "scrivel/devices/WindowsMidiPort.h"

namespace CX {

// Bytes compare as unsigned values, so "Z" comes before "a", and "Port" before "Port 2". Equal
// names give false.
bool CPortListBox::Before(const QByteArray& a, const QByteArray& b) {
    const int common = int(std::min(a.size(), b.size()));
    const int order = std::memcmp(a.constData(), b.constData(), size_t(common));
    return order != 0 ? order < 0 : a.size() < b.size();
}

void CPortListBox::AddPort(KE::CWindowsMidiPort* port, bool checked) {
    const QByteArray name = QByteArray::fromStdString(port->GetName());
    // The scan relies on the rows being in order already. A port whose name is already listed goes
    // after its namesakes.
    int row = 0;
    while (row < count() && !Before(name, item(row)->text().toUtf8())) ++row;
    auto* entry = new QListWidgetItem(QString::fromStdString(port->GetName()));
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    entry->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    entry->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(port)));
    insertItem(row, entry);
}

KE::CWindowsMidiPort* CPortListBox::PortAt(int row) const {
    const QListWidgetItem* entry = item(row);
    return entry ? static_cast<KE::CWindowsMidiPort*>(entry->data(Qt::UserRole).value<void*>()) : nullptr;
}

bool CPortListBox::IsChecked(int row) const {
    const QListWidgetItem* entry = item(row);
    return entry && entry->checkState() == Qt::Checked;
}

}  // namespace CX
