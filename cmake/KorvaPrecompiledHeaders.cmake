# Precompiled headers: the standard and Qt headers a target's units include
# most, parsed once per target instead of once per unit (parsing them is well
# over half of a unit's compile time). Each list matches the Qt modules the
# target links, so a unit never sees a module it does not use.
#
# Making the header costs about two units' worth of parsing and every unit of
# the target waits for it, so only targets of four units or more use one
# (measured on korva_platform_sql, 8 units: its units' compile time fell by
# 40%, 22% with the header's own build counted; docs/build.md).
#
#   korva_precompile_headers(TARGET [SQL] [GUI] [WIDGETS])
#
# The test executables use none: they are unity builds of one to four units,
# where making the header cost more than it saved (docs/build.md).
#
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them, which shows a unit
# that forgot an include of its own.
set(KORVA_PCH_CORE
  <algorithm> <functional> <map> <memory> <optional> <stdexcept> <utility> <vector>
  <QByteArray> <QDate> <QDateTime> <QHash> <QList> <QObject> <QRegularExpression>
  <QString> <QStringList> <QVariant>)
set(KORVA_PCH_SQL <QSqlDatabase> <QSqlError> <QSqlQuery> <QSqlRecord>)
set(KORVA_PCH_GUI <QColor> <QFont> <QImage> <QPainter> <QRectF>)
set(KORVA_PCH_WIDGETS
  <QApplication> <QDialog> <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit>
  <QTableView> <QToolButton> <QVBoxLayout> <QWidget>)

function(korva_precompile_headers target)
  cmake_parse_arguments(P "SQL;GUI;WIDGETS" "" "" ${ARGN})
  if(P_WIDGETS)
    set(P_GUI ON)
  endif()
  set(headers ${KORVA_PCH_CORE})
  foreach(part SQL GUI WIDGETS)
    if(P_${part})
      list(APPEND headers ${KORVA_PCH_${part}})
    endif()
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
