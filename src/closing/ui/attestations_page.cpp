/*
 * Shows the attestations an organisation has issued, in a table read from the server, and the
 * dialog for one of them. The base page runs the read that lectureAttestations describes; its rows
 * go to afficherVue, an error to afficherEchecVue. A row's button, a right click and the Menu key
 * all lead to montrerMenu, then agir, which shares the PDF, sends the text or hands over to
 * revoquer. Rows travel as positions in lignes(), so the table must keep the order of that list. A
 * successful revocation reads the list again rather than changing it in place.
 */
#include "closing/ui/attestations_page.h"

#include "base/horloge.h"
#include "base/theme.h"
#include "closing/confiance.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "team/ui/envoi.h"
#include "pages/agir.h"
#include "pages/messages.h"
#include "documents/ui/partage.h"
#include "platform/ui/bureau.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"

#include <QContextMenuEvent>

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These labels are also the identifiers of the actions: actions() lists them and agir() compares
// the chosen text with them, so they must stay distinct.
const QString kPdf = QStringLiteral("PDF avec QR code");
const QString kLien = QStringLiteral("Envoyer le lien");
const QString kRevoquer = QStringLiteral("Révoquer");

QString nomOrg(const Json &a)
{
    return json::valeurTexte(json::champ(confiance::_m(json::champ(a, "contenu")), "organisation"), "nom");
}

// The last icon is the fallback: "Expirée" gets it, and so would any state not named here. A new
// state needs its own test above to stand out.
QIcon iconeStatut(const QString &statut)
{
    if (statut == QLatin1String("Valable"))
        return ui::icone(QStringLiteral("verified"), theme::em());
    if (statut == QStringLiteral("Révoquée"))
        return ui::icone(QStringLiteral("do_not_disturb_on"), theme::bord());
    if (statut == confiance::illisible)
        return ui::icone(QStringLiteral("warning"), theme::couleurAttention());
    return ui::icone(QStringLiteral("schedule"), theme::gris());
}

// The revocation call; its answer is not needed.
QCoro::Task<> revoquerAttestation(Json parametres)
{
    // An exception from the call is not caught here: it passes through the co_await to whoever
    // awaits, which is how a refusal can reach the revocation dialog.
    auto appel = Local::appeler(QStringLiteral("revoquer_attestation"), std::move(parametres), 25);
    co_await std::move(appel);
}

} // namespace

namespace confiance {

// The row is taken by value because this coroutine stays suspended while the dialog is open; the
// button handlers hold copies of their own.
QCoro::Task<> montrerAttestation(QWidget *contexte, Json a)
{
    const QString code = codeLisible(json::valeurTexte(a, "code"));
    auto *d = new ui::DialogueSaisie(
        contexte, QStringLiteral("Attestation émise"), QString(), QStringLiteral("Fermer"), QString());
    d->setObjectName(QStringLiteral("DialogueAttestation"));
    // The parent's width less 24, kept between 280 and 520: a parent of 400 gives 376, one of 250
    // gives 280, one of 900 gives 520. Without a parent it is 520.
    d->setMinimumWidth(std::clamp(contexte ? contexte->width() - 24 : 520, 280, 520));
    d->corps()->addWidget(ui::texte(ui::Role::Accent, QStringLiteral("Code de vérification"), d));
    auto *k = ui::texte(ui::Role::Chiffre, code, d);
    k->setObjectName(QStringLiteral("code"));
    QFont f = k->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    k->setFont(f);
    // The code stays on one line, so a break is never taken for part of it.
    k->setWordWrap(false);
    k->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    k->setAlignment(Qt::AlignCenter);
    d->corps()->addWidget(k);
    auto *v = ui::texte(
        ui::Role::PetiteNote, QStringLiteral("Valable jusqu'au ") + credits::dateFr(json::champ(a, "expire_le")), d);
    v->setAlignment(Qt::AlignCenter);
    d->corps()->addWidget(v);
    auto *n = ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Le PDF contient le QR code. On peut aussi taper le code sur la page de vérification."), d,
        theme::texte());
    n->setAlignment(Qt::AlignCenter);
    d->corps()->addWidget(n);
    // Empty at first: the copy button writes its success or its error here.
    auto *info = ui::texte(ui::Role::Accent, QString(), d, theme::em());
    info->setObjectName(QStringLiteral("info"));
    info->setAlignment(Qt::AlignCenter);
    d->corps()->addWidget(info);

    auto *rangee = new QHBoxLayout;
    auto *copier = new ui::BoutonTexte(QStringLiteral("Copier le code"), d, QStringLiteral("content_copy"));
    auto *message = new ui::BoutonTexte(QStringLiteral("Message"), d, QStringLiteral("chat"));
    auto *pdf = new ui::BoutonTexte(kPdf, d, QStringLiteral("picture_as_pdf"));
    copier->setObjectName(QStringLiteral("copier"));
    message->setObjectName(QStringLiteral("message"));
    pdf->setObjectName(QStringLiteral("pdf"));
    for (auto *b : {copier, message, pdf}) {
        // Qt makes push buttons in a dialog auto-default, so Enter could otherwise press one of
        // these.
        b->setAutoDefault(false);
        rangee->addWidget(b);
    }
    rangee->addStretch(1);
    d->corps()->addLayout(rangee);
    // With d as context, the connection ends with the dialog, so info is not used after it is
    // gone.
    QObject::connect(copier, &QPushButton::clicked, d, [code, info]() {
        try {
            ui::bureau().copier(code);
            info->setText(QStringLiteral("Code copié."));
        } catch (const std::exception &e) {
            // Said in the dialog's own line, where "Code copié." would show.
            info->setText(horsligne::lisible(e));
        }
    });
    // The send is started and not awaited: the handler returns at once and the dialog stays open
    // behind it.
    QObject::connect(message, &QPushButton::clicked, d, [d, a]() {
        const QString nom = nomOrg(a);
        equipe::envoyerMessage(
            d, texteAttestation(a), nom, equipe::OptionsEnvoi{.sujet = QStringLiteral("Attestation Nuvra · ") + nom});
    });
    QObject::connect(pdf, &QPushButton::clicked, d, [d, a]() { recu::partagerDoc(d, documentAttestation(a)); });
    // The dialog can be destroyed along with its parent during the wait; the guarded pointer then
    // turns null and deleteLater is skipped.
    QPointer<ui::DialogueSaisie> gd(d);
    co_await ui::attendre(d);
    if (gd)
        gd->deleteLater();
}

} // namespace confiance

namespace {

PageOrg::Options optionsAttestations()
{
    PageOrg::Options o;
    // Rows only the server keeps: a sync run does not change them, and
    // nothing of them goes through the queue.
    o.suivreSynchro = false;
    o.bandeauSync = false;
    o.largeurMax = 1100;
    return o;
}

PageVueServeur::Lecture lectureAttestations(const Json &org)
{
    // Only the id is kept by the request, which can therefore run again on each reload without
    // holding the whole organisation.
    const Json id = json::champ(org, "id");
    // Not kept on the device: a list of codes to hand out is read fresh.
    return PageVueServeur::Lecture{.requete = [id]() { return confiance::lireAttestations(id); },
        .secondes = 25,
        .forme =
            [](const Json &lignes) {
                // One entry out for each entry in, in the same order, so positions match those of
                // the server's answer.
                Json m = Json::array();
                for (const Json &l : lignes)
                    m.push_back(confiance::_m(l));
                return m;
            }};
}

} // namespace

AttestationsPage::AttestationsPage(Json org, QWidget *parent)
    : PageVueServeur(
        org, QStringLiteral("Attestations émises"), lectureAttestations(org), optionsAttestations(), parent)
{
    setObjectName(QStringLiteral("AttestationsPage"));
}

QString AttestationsPage::statut(const Json &ligne)
{
    // With the time fixed at 00:00, the table and the menu judge a row alike at whatever hour of
    // the day they ask.
    return confiance::statutAttestation(ligne, QDateTime(Horloge::aujourdhui(), QTime(0, 0)));
}

void AttestationsPage::afficherEchecVue(const QString &erreur)
{
    // Drops the table of an earlier display: table() then gives null and eventFilter leaves key
    // presses to the base class.
    m_table = nullptr;
    auto *t = ui::texte(ui::Role::Corps,
        QStringLiteral("Liste indisponible : ") + erreur
            + QStringLiteral("\nIl faut une connexion Internet (et le script SQL v0.19)."),
        contenu());
    t->setObjectName(QStringLiteral("texteEchec"));
    t->setAlignment(Qt::AlignCenter);
    corps()->addSpacing(40);
    corps()->addWidget(t);
    corps()->addStretch(1);
}

void AttestationsPage::afficherVue(const DonneesOrg &, const Json &lignes)
{
    // Stays null when the list is empty, since that branch returns before a table is made.
    m_table = nullptr;
    if (lignes.empty()) {
        auto *t = ui::texte(ui::Role::Note, QStringLiteral("Aucune attestation pour le moment."), contenu());
        t->setObjectName(QStringLiteral("vide"));
        t->setAlignment(Qt::AlignCenter);
        corps()->addSpacing(40);
        corps()->addWidget(t);
        corps()->addStretch(1);
        return;
    }
    // Three columns: the state's icon, the attestation in its three lines
    // (a narrow window keeps them readable), the menu.
    m_table = new QTableWidget(int(lignes.size()), 3, contenu());
    m_table->setObjectName(QStringLiteral("attestations"));
    m_table->setHorizontalHeaderLabels({QString(), QStringLiteral("Attestation"), QString()});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setWordWrap(true);
    // No scroll bars of its own: the table is given the height of all its rows further down.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the table emit customContextMenuRequested, on which the right-click menu depends.
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setIconSize(QSize(24, 24));
    auto *h = m_table->horizontalHeader();
    h->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    h->setSectionResizeMode(1, QHeaderView::Stretch);
    h->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // Row i shows lignes[i] and sorting is not turned on, so the position caught by each button
    // still names the right row.
    for (int i = 0; i < int(lignes.size()); ++i) {
        const Json &l = lignes[size_t(i)];
        const QString s = statut(l);
        auto *icone = new QTableWidgetItem(iconeStatut(s), QString());
        // The icon cell has no text; the tooltip gives the state in words.
        icone->setToolTip(s);
        m_table->setItem(i, 0, icone);
        auto *titre = new QTableWidgetItem(confiance::titreLigne(l) + QLatin1Char('\n')
            + confiance::sousTitreLigne(l, s) + QLatin1Char('\n') + confiance::verificationsLigne(l));
        if (s == confiance::illisible)
            titre->setForeground(theme::couleurAttention());
        m_table->setItem(i, 1, titre);
        auto *menu = new QToolButton(m_table);
        menu->setObjectName(QStringLiteral("menu"));
        menu->setText(QStringLiteral("⋮"));
        menu->setToolTip(QStringLiteral("Actions"));
        menu->setAccessibleName(QStringLiteral("Actions de l'attestation"));
        connect(menu, &QToolButton::clicked, this,
            [this, i, menu]() { montrerMenu(i, menu->mapToGlobal(menu->rect().bottomLeft())); });
        m_table->setCellWidget(i, 2, menu);
    }
    // Needs the cells filled and the column modes set, and must come before the heights are added
    // up, or the three-line texts would be counted at the default row height.
    m_table->resizeRowsToContents();
    // Header, 4 pixels more, then each row: a header of 30 and three rows of 60 give 30 + 4 + 180
    // = 214.
    int hauteur = m_table->horizontalHeader()->height() + 4;
    for (int i = 0; i < m_table->rowCount(); ++i)
        hauteur += m_table->rowHeight(i);
    m_table->setMinimumHeight(hauteur);
    connect(m_table, &QTableWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // rowAt gives -1 below the last row, where no menu opens.
        const int r = m_table->rowAt(p.y());
        if (r >= 0)
            montrerMenu(r, m_table->viewport()->mapToGlobal(p));
    });
    m_table->installEventFilter(this);
    corps()->addWidget(m_table);
    corps()->addStretch(1);
}

bool AttestationsPage::eventFilter(QObject *o, QEvent *e)
{
    if (m_table && o == m_table && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Menu && m_table->currentRow() >= 0) {
            const int r = m_table->currentRow();
            // Opens over the middle column, whose item exists in each row; the last column holds
            // only a widget and has no item to measure.
            montrerMenu(r, m_table->viewport()->mapToGlobal(m_table->visualItemRect(m_table->item(r, 1)).center()));
            return true;
        }
    }
    return PageVueServeur::eventFilter(o, e);
}

// A position outside the list gives no action. Only a revoked row loses the revocation: an expired
// or unreadable one keeps it.
QStringList AttestationsPage::actions(int rangee) const
{
    if (rangee < 0 || rangee >= int(lignes().size()))
        return {};
    QStringList l = {kPdf, kLien};
    if (statut(lignes()[size_t(rangee)]) != QStringLiteral("Révoquée"))
        l << kRevoquer;
    return l;
}

// popup() returns at once and the menu deletes itself on closing. Its entries keep the position
// and the label, not the row, so agir looks the row up when one is chosen.
void AttestationsPage::montrerMenu(int rangee, const QPoint &ou)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString &a : actions(rangee))
        menu->addAction(a, this, [this, rangee, a]() { agir(rangee, a); });
    menu->popup(ou);
}

QCoro::Task<> AttestationsPage::agir(int rangee, QString action)
{
    // Checked again because the list may have been reloaded, and be shorter, since the menu
    // opened.
    if (rangee < 0 || rangee >= int(lignes().size()))
        co_return;
    // A copy, so a reload during the awaits below cannot change or free the row in use.
    const Json l = lignes()[size_t(rangee)];
    if (action == kPdf)
        co_await recu::partagerDoc(this, confiance::documentAttestation(l));
    else if (action == kLien)
        co_await equipe::envoyerMessage(this, confiance::texteAttestation(l), nomOrg(l),
            equipe::OptionsEnvoi{.sujet = QStringLiteral("Attestation Nuvra")});
    else if (action == kRevoquer && actions(rangee).contains(kRevoquer))
        co_await revoquer(l);
}

QCoro::Task<> AttestationsPage::revoquer(Json ligne)
{
    // The page may be closed while the dialog waits; this tells it after the co_await, before any
    // member is touched.
    QPointer<AttestationsPage> garde(this);
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Révoquer cette attestation ?"),
        QStringLiteral("La page de vérification dira qu'elle n'est plus valable. Rien n'est effacé."), kRevoquer);
    d->setObjectName(QStringLiteral("DialogueRevocation"));
    d->definirDanger(true);
    QLineEdit *motif = d->ajouterChamp(QStringLiteral("Motif (facultatif)"));
    motif->setObjectName(QStringLiteral("motif"));
    ui::bornerChamp(motif, "motif");
    // Refused, the dialog stays open with the motive typed and why.
    auto geste = ui::tenirOuvert(
        d,
        [ligne, motif]() {
            // Built at each attempt, so a retry after a refusal sends the motive as it then reads.
            // It is trimmed, and goes as an empty text when nothing was typed; a row without an id
            // sends null.
            const Json parametres{{"p_id", ligne.value("id", Json())}, {"p_motif", u8(motif->text().trimmed())}};
            std::function<QCoro::Task<>()> appel = [parametres]() -> QCoro::Task<> {
                return revoquerAttestation(parametres);
            };
            // Framed by the revocation's own words, which the base sentence lacks.
            return pages::refusDe(std::move(appel), QStringLiteral("Révocation impossible : %1"));
        },
        [this]() { return isVisible(); });
    const bool fait = co_await std::move(geste);
    // garde is tested first, as isVisible() needs a living page. A cancelled dialog or a hidden
    // page ends here, with no message and no new read.
    if (!garde || !fait || !isVisible())
        co_return;
    appli::msg(this, QStringLiteral("Attestation révoquée."));
    // The rows held still carry the old state; reading them again brings the revoked one, whose
    // menu then no longer offers the revocation.
    auto lecture = relire();
    co_await std::move(lecture);
}
