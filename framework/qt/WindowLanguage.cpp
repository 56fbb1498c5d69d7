// SPDX-License-Identifier: MIT
#include "framework/qt/WindowLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

BOOL AfxLoadQtTranslations()
{
    QCoreApplication* pApp = QCoreApplication::instance();
    if (!pApp)
        return FALSE;
    // One translator for the whole run, owned by the application; a second call finds it.
    static constexpr const char* kName = "korvalent-qt-ru";
    if (pApp->findChild<QTranslator*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly))
        return TRUE;
    auto* pTranslator = new QTranslator(pApp);
    pTranslator->setObjectName(QString::fromLatin1(kName));
    // Not QLocale::system(): the window is Russian in every locale.
    if (!pTranslator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete pTranslator;
        return FALSE;
    }
    return QCoreApplication::installTranslator(pTranslator) ? TRUE : FALSE;
}
