/*
 * Edits, per currency, the amount above which a money operation waits for a second person's
 * agreement. afficher chooses the currencies and dessiner builds one field for each in m_champs;
 * enregistrer later reads the texts back from there. A save checks the right and the amounts,
 * probes the server if a threshold is set, then queues a new configuration and closes the page.
 */
#include "team/ui/seuils_validation_page.h"

#include "base/theme.h"
#include "core/donnees_org.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "pages/messages.h"
#include "engine/devises.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"
#include "team/equipe.h"
#include "team/validations.h"
#include "team/validations_vue.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

PageOrg::Options optionsSeuilsValidationPage()
{
    PageOrg::Options o;
    o.suivreSynchro = false; // keeps what the user typed until the save
    // Has the page load the currency table that afficher reads through devises().
    o.devises = true;
    o.largeurMax = 720;
    return o;
}

// The probe's failure, worded for the one who switches the validation on.
QString messageActivation(const std::exception_ptr &e)
{
    return QStringLiteral("Activation impossible pour le moment : ") + horsligne::lisible(e)
        + QStringLiteral(" (connexion nécessaire, script SQL v0.25 exécuté).");
}

// Queues the thresholds on the configuration as it stands now, not the
// copy of the opening: another change made meanwhile is kept.
QCoro::Task<> enregistrerSeuils(QString idOrg, Json seuils)
{
    auto lectureDonnees = Local::orgDonneesPartagees(idOrg);
    const auto bundle = co_await std::move(lectureDonnees);
    // The new thresholds are merged into the configuration just read, and the whole result is
    // queued as one operation.
    const Json cfg = validations::cfgAvecSeuils(json::carte(bundle->carte(), "cfg"), seuils);
    auto ecriture = Local::empiler(operations::orgConfig(idOrg, cfg));
    co_await std::move(ecriture);
}

} // namespace

SeuilsValidationPage::SeuilsValidationPage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Validation à deux personnes"), optionsSeuilsValidationPage(), parent)
{
    setObjectName(QStringLiteral("SeuilsValidationPage"));
}

// Null when the currency has no field, which is the case for all of them before the first
// dessiner.
QLineEdit *SeuilsValidationPage::champ(const QString &code) const
{
    for (const auto &[c, e] : m_champs)
        if (c == code)
            return e;
    return nullptr;
}

void SeuilsValidationPage::afficher(const DonneesOrg &)
{
    // Without a currency table the reference currency alone is shown.
    QStringList codes = devises().codes;
    if (codes.isEmpty()) {
        const QString ref = json::texte(org(), "devise_reference");
        codes << (ref.isEmpty() ? QStringLiteral("CDF") : ref);
    }
    dessiner(codes);
}

void SeuilsValidationPage::dessiner(const QStringList &codes)
{
    viderCorps();
    // Holds bare pointers to the fields that viderCorps has just removed, so it is emptied along
    // with them and refilled in the loop below.
    m_champs.clear();
    const Json &cfg = donnees().cfg();
    auto *intro = new QLabel(QStringLiteral("Au-dessus du seuil, une sortie d'argent hors réunion (crédit, dépense, "
                                            "remboursement…) n'est pas enregistrée tout de suite : le serveur attend "
                                            "l'accord d'une AUTRE personne. L'argent ne sort qu'après son accord. "
                                            "Pendant une réunion, l'assemblée valide."),
        contenu());
    intro->setWordWrap(true);
    corps()->addWidget(intro);
    // A warning only: thresholds can still be saved while nobody else is active in the team.
    if (validations::equipiersActifs(donnees().equipe()) == 0) {
        auto *alerte =
            new QLabel(QStringLiteral("Attention : personne d'autre n'a encore accès au groupe (Équipe). Sans "
                                      "deuxième personne, rien au-dessus du seuil ne pourra sortir."),
                contenu());
        alerte->setObjectName(QStringLiteral("alerteEquipe"));
        alerte->setWordWrap(true);
        ui::teinter(alerte, theme::bord());
        corps()->addWidget(alerte);
    }
    auto *formulaire = new QFormLayout;
    formulaire->setLabelAlignment(Qt::AlignRight);
    for (const QString &code : codes) {
        // sans borne : un montant, lu à l'enregistrement
        auto *e = new QLineEdit(contenu());
        e->setObjectName(QStringLiteral("seuil_") + code);
        e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        e->setText(validations::texteSeuil(validations::seuilValidation(cfg, code)));
        e->setMaximumWidth(260);
        formulaire->addRow(QStringLiteral("Seuil en ") + code + QStringLiteral(" (vide = pas de validation)"), e);
        connect(e, &QLineEdit::returnPressed, this, [this]() { enregistrer(); });
        m_champs.append({code, e});
    }
    corps()->addLayout(formulaire);
    auto *b = new ui::BoutonPlein(QStringLiteral("Enregistrer"), contenu());
    b->setObjectName(QStringLiteral("enregistrer"));
    connect(b, &QPushButton::clicked, this, [this]() { enregistrer(); });
    corps()->addWidget(b, 0, Qt::AlignLeft);
    corps()->addStretch(1);
    if (!m_champs.isEmpty())
        m_champs.first().second->setFocus();
    // Set once the fields exist; until then enregistrer returns at once, as it would have no field
    // to read.
    m_pret = true;
    emit prete();
}

QCoro::Task<> SeuilsValidationPage::enregistrer()
{
    if (m_enCours || !m_pret)
        co_return;
    if (!equipe::verifierDroit(this, org(), QStringLiteral("reglages")))
        co_return;
    QList<QPair<QString, QString>> champs;
    // The texts are copied out before the first wait, so what is saved does not depend on the
    // widgets afterwards.
    for (const auto &[code, e] : m_champs)
        champs.append({code, e->text()});
    const validations::LectureSeuils lecture = validations::lireSeuils(champs);
    if (!lecture.erreur.isEmpty()) {
        appli::msg(this, lecture.erreur);
        co_return;
    }
    QPointer<SeuilsValidationPage> garde(this);
    // Set after the checks that return without waiting, so they have nothing to undo. The returns
    // below clear it if the page is still there, which lets the user try again.
    m_enCours = true;
    // Only switching on or changing thresholds needs the probe. With every field empty,
    // lecture.seuils is empty and the save goes straight to the queue. A failed probe ends here
    // with nothing queued.
    if (!lecture.seuils.empty()) {
        try {
            auto sonde = validations::sonderValidations();
            co_await std::move(sonde);
        } catch (...) {
            // Said with what enabling needs, not as a bare failure.
            if (garde) {
                appli::msg(this, messageActivation(std::current_exception()));
                m_enCours = false;
            }
            co_return;
        }
        if (!garde)
            co_return;
    }
    // Asked for, the save goes on if the page is closed during the read;
    // nothing of the page is touched after a wait.
    const QString idOrg = orgId();
    const Json seuils = lecture.seuils;
    // The lambda is not a coroutine itself: it returns the task of enregistrerSeuils, whose
    // parameters are taken by value, so the running task does not depend on the lambda's captures.
    std::function<QCoro::Task<>()> action = [idOrg, seuils]() { return enregistrerSeuils(idOrg, seuils); };
    auto enregistrement = agir(std::move(action));
    // A failed save must not look like nothing happened: agir says it.
    const bool fait = co_await std::move(enregistrement);
    if (!garde)
        co_return;
    // The page stays open with the typed amounts, ready for another try.
    if (!fait) {
        m_enCours = false;
        co_return;
    }
    m_enCours = false;
    appli::msg(this,
        lecture.seuils.empty() ? QStringLiteral("Validation à deux personnes désactivée.")
                               : QStringLiteral("Seuils enregistrés."));
    fermer(true);
}
