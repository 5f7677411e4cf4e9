/*
 * Lets a user rework the instalments of a loan and sends the result as one procedure call. The
 * constructor derives the working settings from the loan; afficher builds the widgets around them,
 * the editor changes those settings in place, and the nature chips and reason field write into
 * their own members. enregistrer then reads those members, not the widgets: it checks them, asks
 * about amounts that would be dropped, and sends. m_enCours covers both waits, so a second press
 * cannot start another save.
 */
#include "credits/ui/modifier_echeancier_page.h"

#include "base/horloge.h"
#include "base/montant.h"
#include "base/theme.h"
#include "pages/messages.h"
#include "credits/modifier_echeancier.h"
#include "credits/ui/editeur_echeancier.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/navigation.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

PageOrg::Options optionsModifier()
{
    PageOrg::Options o;
    o.suivreSynchro = false; // the lines and the reason being typed stay
    o.largeurMax = 1100;
    return o;
}

} // namespace

ModifierEcheancierPage::ModifierEcheancierPage(Json org, Json credit, int dec, std::optional<QList<LigneEch>> lignes,
    QString nature, QString motif, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Modifier l'échéancier"), optionsModifier(), parent),
      m_credit(std::move(credit)), m_dec(dec), m_nature(std::move(nature)), m_motif(std::move(motif))
{
    setObjectName(QStringLiteral("ModifierEcheancierPage"));
    // Derived here rather than in afficher, so building the body again leaves the edited lines as
    // they are.
    m_r = modifier_ech::reglageDepart(m_credit, m_dec, lignes);
    // Qt gives the main Enter key and the keypad one different codes, hence two shortcuts for the
    // same gesture.
    auto *raccourci = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(raccourci, &QShortcut::activated, this, [this]() { enregistrer(); });
    auto *raccourci2 = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Enter), this);
    connect(raccourci2, &QShortcut::activated, this, [this]() { enregistrer(); });
}

void ModifierEcheancierPage::afficher(const DonneesOrg &)
{
    auto *intro = new QLabel(modifier_ech::texteIntro(m_credit, m_dec), contenu());
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("color: %1;").arg(theme::gris().name()));
    corps()->addWidget(intro);
    if (const std::optional<QString> note = modifier_ech::noteClassique(m_credit, m_dec)) {
        auto *n = new QLabel(*note, contenu());
        n->setObjectName(QStringLiteral("noteClassique"));
        n->setWordWrap(true);
        n->setStyleSheet(QStringLiteral("color: %1;").arg(theme::couleurAttention().name()));
        corps()->addWidget(n);
    }

    auto *natures = new ui::Flux(nullptr, 6);
    // A button group is exclusive by default, so choosing one nature releases the former. If
    // m_nature matches no code, no chip starts checked and the value is sent as it stands until
    // one is clicked.
    auto *groupe = new QButtonGroup(contenu());
    for (const auto &[code, libelle] : modifier_ech::natures()) {
        auto *p = new ui::Puce(libelle, ui::Puce::Choix, contenu());
        p->setObjectName(QStringLiteral("nature_") + code);
        p->setCheckable(true);
        p->setChecked(code == m_nature);
        groupe->addButton(p);
        connect(p, &QPushButton::clicked, this, [this, c = code]() { m_nature = c; });
        natures->addWidget(p);
    }
    corps()->addLayout(natures);

    editeur_ech::Hote h;
    h.capital = modifier_ech::capital(m_credit, m_dec);
    h.decimales = m_dec;
    h.devise = json::texte(m_credit, "devise_code");
    h.tauxPeriode = modifier_ech::taux(m_credit, m_dec);
    h.octroi = modifier_ech::octroi(m_credit);
    h.interetsSeuls = echeancier_ui::interetsSeulsPermis(org());
    h.classiquePermis = false;
    h.avecFrais = false;
    // The editor keeps a reference to m_r, so its edits land directly in what enregistrer reads.
    // The callback is empty: nothing else on this page is recomputed when a line changes.
    m_editeur = new EditeurEcheancier(m_r, h, {}, contenu());
    corps()->addWidget(m_editeur);

    auto *libelle = new QLabel(QStringLiteral("Raison de la modification *"), contenu());
    corps()->addWidget(libelle);
    m_champMotif = new QPlainTextEdit(contenu());
    m_champMotif->setObjectName(QStringLiteral("motif"));
    // Without this, Tab would type a tab character and the keyboard could not leave the field.
    m_champMotif->setTabChangesFocus(true);
    m_champMotif->setPlainText(m_motif);
    ui::bornerChamp(m_champMotif, "motif");
    m_champMotif->setFixedHeight(m_champMotif->fontMetrics().lineSpacing() * 3 + 16);
    connect(m_champMotif, &QPlainTextEdit::textChanged, this, [this]() {
        QString t = m_champMotif->toPlainText();
        // Sentences start with a capital.
        if (t.size() == 1 && t[0].isLower()) {
            t[0] = t[0].toUpper();
            // setPlainText would emit textChanged and run this handler again inside itself.
            const QSignalBlocker b(m_champMotif);
            m_champMotif->setPlainText(t);
            // setPlainText puts the cursor back at the start, so the second letter would land
            // before the capital: "r" then "é" would give "éR".
            m_champMotif->moveCursor(QTextCursor::End);
        }
        m_motif = t;
    });
    libelle->setBuddy(m_champMotif);
    corps()->addWidget(m_champMotif);
    auto *aide = new QLabel(QStringLiteral("Ex. : récolte retardée, accord du comité du 12/11"), contenu());
    aide->setStyleSheet(QStringLiteral("color: %1;").arg(theme::gris().name()));
    corps()->addWidget(aide);

    m_bouton = new ui::BoutonPlein(QStringLiteral("Enregistrer le nouvel échéancier"), contenu());
    m_bouton->setObjectName(QStringLiteral("enregistrer"));
    m_bouton->setIcon(ui::icone(QStringLiteral("save"), Qt::white, 20));
    m_bouton->setToolTip(QStringLiteral("Ctrl+Entrée"));
    connect(m_bouton, &QPushButton::clicked, this, [this]() { enregistrer(); });
    corps()->addWidget(m_bouton, 0, Qt::AlignLeft);
    corps()->addStretch(1);
    actualiserBouton();
    // Taken at the first build only. A later build happens after typing may have begun, and a new
    // snapshot would make those changes look like the starting point.
    if (!m_depart)
        m_depart = saisie();
}

// False until the first build has set m_depart, and false while a save runs. After a success
// m_enCours stays true, so the page closes without counting its saved changes as unsaved.
bool ModifierEcheancierPage::saisieEnCours() const
{
    return m_depart && !m_enCours && modifier_ech::saisieFaite(*m_depart, saisie());
}

void ModifierEcheancierPage::actualiserBouton()
{
    if (!m_bouton)
        return;
    m_bouton->setEnabled(!m_enCours);
    m_bouton->setText(
        m_enCours ? QStringLiteral("Enregistrement…") : QStringLiteral("Enregistrer le nouvel échéancier"));
}

// Nothing waits before m_enCours is set, so two presses cannot both get past the first test. Each
// return before a success leaves the typed values in place and the button usable.
QCoro::Task<> ModifierEcheancierPage::enregistrer()
{
    if (m_enCours)
        co_return;
    // The interest already paid is read from the movements the page holds
    // (new lines counting less would leave it counted nowhere): nothing is
    // saved before they are.
    if (!estCharge())
        co_return;
    const qint64 payes = modifier_ech::interetsPayes(m_credit, donnees().vue().mv, m_dec);
    // Holds either a sentence to show the user or the parameters of the call.
    const auto preparation = modifier_ech::preparer(m_credit, m_dec, m_r, m_motif, m_nature, payes);
    if (const QString *e = std::get_if<QString>(&preparation)) {
        appli::msg(this, *e);
        co_return;
    }
    // The page can be destroyed during a wait; this pointer then turns null, and it is tested
    // before any member is touched.
    QPointer<ModifierEcheancierPage> garde(this);
    // New lines whose days are not yet past owe no late charge, and new
    // lines may carry less interest than the loan still owes: the treasurer
    // hears every amount that goes before the schedule is sent.
    if (const std::optional<modifier_ech::FraisRetires> f = modifier_ech::fraisRetires(m_credit, donnees().vue().mv,
            m_dec, json::champ(std::get<Json>(preparation), "p_echeancier"), Horloge::maintenant())) {
        m_enCours = true;
        actualiserBouton();
        auto *question = new ui::DialogueSaisie(this, modifier_ech::titreFraisRetires(*f),
            Montant::insecable(modifier_ech::questionFraisRetires(*f, json::texte(m_credit, "devise_code"), m_dec)),
            modifier_ech::actionFraisRetires(*f), QStringLiteral("Revenir à l'échéancier"));
        question->setObjectName(QStringLiteral("dialogueFraisRetires"));
        // The dialog has its own guard because, as a child of the page, it may be destroyed before
        // the wait ends.
        QPointer<QDialog> gardeQuestion(question);
        const bool oui = co_await ui::attendre(question) == QDialog::Accepted;
        if (gardeQuestion)
            gardeQuestion->deleteLater();
        if (!garde)
            co_return;
        // Cleared for a yes as well; the flag is set again below with no wait in between, so no
        // other save can slip in.
        m_enCours = false;
        actualiserBouton();
        if (!oui)
            co_return;
    }
    m_enCours = true;
    actualiserBouton();
    // appeler says a failure (the server without the procedure gets its
    // own sentence) and downloads the organisation's copy after a success.
    auto appel = appeler(QStringLiteral("modifier_echeancier"), std::get<Json>(preparation), 20);
    const std::optional<Json> version = co_await std::move(appel);
    if (!garde)
        co_return;
    if (!version) {
        m_enCours = false;
        actualiserBouton();
        co_return;
    }
    // Said over the page underneath: this one closes at once.
    QWidget *dessous = navigateur() ? static_cast<QWidget *>(navigateur()) : this;
    appli::msg(dessous, modifier_ech::succes(*version));
    fermer(true);
}
