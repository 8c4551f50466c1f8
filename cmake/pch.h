// Precompiled header shared by the libraries: the Qt and standard headers that
// most sources include, counted over the tree, and no more. Every compilation
// loads the whole precompiled file, so a header only a few sources use costs
// more here than in those sources. A source includes what it uses;
// -DCV_PCH_WHOLE_MODULES=ON precompiles the whole widget modules again, for code
// written before this header was cut down.
#pragma once
#ifdef __cplusplus
#ifdef CV_PCH_WHOLE_MODULES
#include <QtWidgets>
#endif
#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#endif
