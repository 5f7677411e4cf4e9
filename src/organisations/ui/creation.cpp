#include "organisations/ui/creation.h"

#include "core/horsligne.h"
#include "core/pays.h"
#include "base/theme.h"
#include "core/ui/messages.h"
#include "platform/db.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
const QList<QPair<QString, QString>> &types()
{
    static const QList<QPair<QString, QString>> t = {
        {QStringLiteral("avec"), QStringLiteral("AVEC")},
        {QStringLiteral("cooperative"), QStringLiteral("Coopérative d'épargne et de crédit")},
        {QStringLiteral("microfinance"), QStringLiteral("Institution de microfinance")},
        {QStringLiteral("mutuelle"), QStringLiteral("Mutuelle")},
        {QStringLiteral("groupe_solidarite"), QStringLiteral("Groupe de solidarité")},
        {QStringLiteral("caisse_villageoise"), QStringLiteral("Caisse villageoise")},
        {QStringLiteral("cooperative_agricole"), QStringLiteral("Coopérative agricole")},
        {QStringLiteral("tontine"), QStringLiteral("Tontine")},
        {QStringLiteral("credit_prive"), QStringLiteral("Prêteur privé")},
        {QStringLiteral("libre"), QStringLiteral("Autre")},
    };
    return t;
}

QCoro::Task<Json> appelerCreation(Json p)
{
    return main::db().rpc(QStringLiteral("creer_organisation"), Json{{"p", std::move(p)}});
}
} // namespace

CreationOrg::CreationOrg(QWidget *parent) : ui::Page(parent)
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new ui::BarreApp(QStringLiteral("Nouvelle organisation"), this));
    auto *corps = new QWidget(this);
    auto *formulaire = new QFormLayout(corps);
    formulaire->setContentsMargins(16, 16, 16, 16);
    formulaire->setSpacing(12);
    m_nom = new QLineEdit(corps);
    m_nom->setPlaceholderText(QStringLiteral("Nom de l'organisation"));
    formulaire->addRow(QStringLiteral("Nom"), m_nom);
    m_type = new QComboBox(corps);
    for (const auto &[code, libelle] : types())
        m_type->addItem(libelle, code);
    formulaire->addRow(QStringLiteral("Type"), m_type);
    m_pays = new QComboBox(corps);
    for (const QString &code : pays::codes())
        m_pays->addItem(pays::nom(code), code);
    m_pays->setCurrentIndex(pays::codes().indexOf(QStringLiteral("CD")));
    formulaire->addRow(QStringLiteral("Pays"), m_pays);
    m_devise = new QLineEdit(QStringLiteral("CDF"), corps);
    m_devise->setMaxLength(3);
    formulaire->addRow(QStringLiteral("Devise de référence"), m_devise);
    m_bouton = new ui::BoutonPlein(QStringLiteral("Créer l'organisation"), corps);
    formulaire->addRow(m_bouton);
    connect(m_bouton, &QPushButton::clicked, this, [this] { creer(); });
    colonne->addWidget(corps);
    colonne->addStretch(1);
}

QCoro::Task<> CreationOrg::creer()
{
    QPointer<CreationOrg> garde(this);
    const QString nom = m_nom->text().trimmed();
    if (nom.isEmpty()) {
        main::msg(this, QStringLiteral("Écris le nom de l'organisation."));
        co_return;
    }
    const QString devise = m_devise->text().trimmed().toUpper();
    if (devise.size() != 3) {
        main::msg(this, QStringLiteral("La devise s'écrit en 3 lettres (par exemple CDF)."));
        co_return;
    }
    m_bouton->setEnabled(false);
    try {
        Json p = Json::object();
        p["nom"] = u8(nom);
        p["type_code"] = u8(m_type->currentData().toString());
        p["pays_code"] = u8(m_pays->currentData().toString());
        p["devise_reference"] = u8(devise);
        co_await appelerCreation(std::move(p));
        if (garde)
            fermer(true);
        co_return;
    } catch (...) {
        if (garde)
            main::msg(this, horsligne::lisible(std::current_exception()));
    }
    if (garde)
        m_bouton->setEnabled(true);
}
