/*
 * Finds a page or card factory by name in two hash tables and runs it. An unknown page name gives
 * a placeholder page, so there is still something to open, whereas an unknown card name gives
 * null, which the caller must test for.
 */
#include "pages/registre.h"

#include "platform/ui/controles.h"
#include "platform/ui/page_defilante.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace registre {
// Filled in registre_pages.cpp, the one file each new page adds a line to.
const QHash<QString, Fabrique> &table();
const QHash<QString, FabriqueCarte> &tableCartes();
} // namespace registre

ui::Page *pageAVenir(const QString &titre)
{
    auto *p = new ui::PageDefilante(titre);
    p->setObjectName(QStringLiteral("pageAVenir"));
    auto *l = new QLabel(
        QStringLiteral("Cette rubrique n'est pas encore disponible dans cette version de Nuvra."), p->contenu());
    l->setObjectName(QStringLiteral("texteAVenir"));
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    p->corps()->addSpacing(32);
    p->corps()->addWidget(l);
    return p;
}

namespace registre {

ui::Page *creer(const QString &nom, const Json &org, const QString &titre)
{
    // One lookup serves both the test and the call; existe() tells beforehand whether the
    // placeholder would open.
    const auto it = table().constFind(nom);
    if (it == table().cend())
        return pageAVenir(titre);
    return (*it)(org);
}

bool existe(const QString &nom)
{
    return table().contains(nom);
}

QWidget *carte(const QString &nom, const ContexteCarte &contexte, QWidget *parent)
{
    const auto it = tableCartes().constFind(nom);
    return it == tableCartes().cend() ? nullptr : (*it)(contexte, parent);
}

QStringList noms()
{
    // QHash gives its keys in no fixed order, so they are sorted to keep the list stable.
    QStringList n = table().keys();
    n.sort();
    return n;
}

} // namespace registre
