/*
 * Opens a share sheet for one document, runs the channel the user picks and records the sending.
 * partagerDoc shows the sheet and waits for it to finish; a click on an option starts
 * CanauxPartage::faire, which has agir carry out the action and marks the document only if the
 * result is Fait. m_occupee lets one channel run at a time and makes done postpone a close until
 * that channel ends. The coroutines outlive the click that started them, so they test their
 * QPointer to the sheet after a wait before touching it. barreRapport is separate: it builds a
 * hidden bar whose button and print shortcut run the same action.
 */
#include "documents/ui/partage.h"

#include "base/theme.h"
#include "documents/partage.h"
#include "documents/recu_pdf.h"
#include "platform/ui/bureau.h"
#include "platform/ui/controles.h"
#include "platform/ui/messages.h"
#include "platform/ui/style.h"

#include <QAction>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A channel without a case of its own gets the Remise icon, in line with agir, whose last branch
// takes the same remaining channels.
ui::Icone iconeDe(const QString &canal)
{
    if (canal == recu::canal::impression)
        return ui::Icone::Imprimante;
    if (canal == recu::canal::pdf)
        return ui::Icone::FichierPdf;
    if (canal == recu::canal::excel)
        return ui::Icone::Tableau;
    if (canal == recu::canal::sms)
        return ui::Icone::Sms;
    if (canal == recu::canal::email)
        return ui::Icone::Courriel;
    if (canal == recu::canal::copie)
        return ui::Icone::Copier;
    return ui::Icone::Remise;
}

// A scroll area as tall as its content, so that the sheet grows up to the
// height it is allowed and scrolls beyond.
class Defilement : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        // The frame counts twice, for the top and bottom borders. Without an inner widget the hint
        // starts from QSize(), which is -1 by -1, Qt's way of saying there is no preference.
        const QSize s = widget() ? widget()->sizeHint() : QSize();
        return {s.width(), s.height() + 2 * frameWidth()};
    }
};

// Fait alone leads to marking the document as sent. Annule ends without a message, and
// LienNonOuvert makes faire offer the text for copying.
enum class Issue { Fait, Annule, LienNonOuvert };

QString suffixe(const QString &fichier, const char *extension)
{
    return fichier + QLatin1Char('.') + QLatin1String(extension);
}

} // namespace

// The channels of the sheet. They hold the sheet through a guard only: the
// sheet may go with its page while a dialog of a channel is open.
struct CanauxPartage
{
    // The action of one channel; whether it completed.
    static QCoro::Task<Issue> agir(QPointer<FeuillePartage> feuille, DocNuvra doc, QString canal)
    {
        // Printing reads the logo and lays the pages out first, because the print call needs the
        // page size and the page count up front. An exception thrown in any branch passes through
        // to faire, which then leaves the document unmarked.
        if (canal == recu::canal::impression) {
            auto lecture = recu::logoOrganisation(doc.orgNom);
            const std::optional<QByteArray> logo = co_await std::move(lecture);
            // The sheet is the parent of the print dialog, so the channel stops here if it went
            // away while the logo was read.
            if (!feuille)
                co_return Issue::Annule;
            const recu::MiseEnPage m = recu::mettreEnPage(doc, logo);
            // The painter holds its own copy of the laid-out pages, so it depends neither on the
            // sheet nor on doc.
            auto peindre = [m](QPainter &p, int i) { recu::peindrePage(p, m, i); };
            auto impression =
                ui::bureau().imprimer(feuille, suffixe(doc.fichier, "pdf"), m.page, int(m.pages.size()), peindre);
            const bool fait = co_await std::move(impression);
            co_return fait ? Issue::Fait : Issue::Annule;
        }
        if (canal == recu::canal::pdf || canal == recu::canal::excel) {
            const bool pdf = canal == recu::canal::pdf;
            auto choix = ui::bureau().cheminEnregistrement(feuille, suffixe(doc.fichier, pdf ? "pdf" : "xlsx"),
                pdf ? QStringLiteral("Documents PDF (*.pdf)") : QStringLiteral("Classeurs Excel (*.xlsx)"));
            // From here on the sheet is not used: once a path is chosen, the file is built from
            // doc and written even if the sheet has gone. An empty path means that no file was
            // chosen.
            const QString chemin = co_await std::move(choix);
            if (chemin.isEmpty())
                co_return Issue::Annule;
            QByteArray octets;
            if (pdf) {
                auto construction = recu::construirePdf(doc);
                octets = co_await std::move(construction);
            } else {
                octets = recu::construireExcel(doc);
            }
            ui::ecrireFichier(chemin, octets);
            co_return Issue::Fait;
        }
        if (canal == recu::canal::sms || canal == recu::canal::email) {
            // An absent e-mail address becomes an empty recipient, so the link is built all the
            // same.
            const QString lien = canal == recu::canal::sms
                ? recu::lienSms(recu::numeroSms(doc.telephone), doc.texte())
                : recu::lienEmail(doc.email.value_or(QString()), doc.fichier, doc.texte());
            auto ouverture = recu::_ouvrir(feuille, lien);
            const bool ouvert = co_await std::move(ouverture);
            co_return ouvert ? Issue::Fait : Issue::LienNonOuvert;
        }
        if (canal == recu::canal::copie) {
            // The copy itself does not need the sheet; the announcement does.
            ui::bureau().copier(doc.texte());
            if (feuille)
                feuille->annoncer(QStringLiteral("Texte copié."));
            co_return Issue::Fait;
        }
        // The remaining channels have nothing to run: the click itself states that the document
        // was handed over, and Fait gets that recorded.
        if (feuille)
            feuille->annoncer(QStringLiteral("Noté : reçu remis."));
        co_return Issue::Fait;
    }

    // Runs one channel, then marks the document as sent with it when its
    // action completed.
    static QCoro::Task<> faire(QPointer<FeuillePartage> feuille, QString canal)
    {
        // A click while another channel runs is ignored, so two actions never overlap on one
        // sheet.
        if (!feuille || feuille->m_occupee)
            co_return;
        feuille->m_occupee = true;
        // A copy, since the sheet and its m_doc may be destroyed during the waits below while the
        // document must still be marked.
        const DocNuvra doc = feuille->m_doc;
        std::exception_ptr erreur;
        Issue issue = Issue::Annule;
        try {
            auto action = agir(feuille, doc, canal);
            issue = co_await std::move(action);
            if (issue == Issue::Fait) {
                // Marking stays inside the try block: if it fails, the action has been done but
                // the user still gets the error message.
                auto marque = recu::marquerRecuEnvoye(doc, canal);
                co_await std::move(marque);
            }
        } catch (...) {
            // The error is kept rather than reported here, so that success and failure go through
            // the same guard test and the same release of m_occupee.
            erreur = std::current_exception();
        }
        if (!feuille)
            co_return;
        // Released before the copy offer below, because offrirCopie calls faire again and that
        // call would return at once if the sheet were still busy.
        feuille->m_occupee = false;
        if (erreur)
            feuille->annoncer(recu::messageEchec(erreur));
        if (issue == Issue::LienNonOuvert) {
            auto offre = offrirCopie(feuille, canal);
            co_await std::move(offre);
            if (!feuille)
                co_return;
        }
        // done stored a result instead of closing while the channel ran. With m_occupee now false,
        // calling it again really closes: if "Terminer" was clicked during a save, the sheet
        // closes here with the result of that click.
        if (feuille->m_fermeture)
            feuille->done(*feuille->m_fermeture);
    }

    // A link nobody opened: the text is offered for copying, with the
    // recipient to send it to by other means.
    static QCoro::Task<> offrirCopie(QPointer<FeuillePartage> feuille, QString canal)
    {
        // A reference into the sheet, so it must not be used after the co_await below, when the
        // sheet may be gone.
        const DocNuvra &doc = feuille->m_doc;
        const QString destinataire =
            canal == recu::canal::sms ? recu::numeroSms(doc.telephone) : doc.email.value_or(QString());
        // The dialog is a child of the sheet and is destroyed with it, hence the QPointer and the
        // test before deleteLater.
        QPointer<ui::DialogueSaisie> d = new ui::DialogueSaisie(feuille, QStringLiteral("Copier le texte"),
            QStringLiteral("Destinataire : ") + destinataire, QStringLiteral("Copier le texte"),
            QStringLiteral("Fermer"));
        d->setObjectName(QStringLiteral("offreCopie"));
        auto *apercu = new QPlainTextEdit(doc.texte(), d);
        apercu->setReadOnly(true);
        apercu->setMinimumHeight(160);
        d->corps()->addWidget(apercu);
        d->setMinimumWidth(420);
        auto attente = ui::attendre(d);
        const int r = co_await std::move(attente);
        if (d)
            d->deleteLater();
        if (!feuille || r != QDialog::Accepted)
            co_return;
        // Copying goes through faire like a click on that option, so the document is recorded as
        // sent by copie and not by the channel whose link failed to open.
        auto copie = faire(feuille, recu::canal::copie);
        co_await std::move(copie);
    }
};

// ---------------------------------------------------------------------------

QCoro::Task<bool> recu::_ouvrir(QWidget *contexte, QString lien)
{
    QPointer<QWidget> garde(contexte);
    bool ouvert = false;
    try {
        // StrictMode makes the URL invalid if the link is badly encoded, so the text must already
        // be percent-encoded when it gets here.
        ouvert = ui::bureau().ouvrir(QUrl::fromEncoded(lien.toUtf8(), QUrl::StrictMode));
    } catch (...) {}
    if (!ouvert && garde && garde->isVisible()) {
        const QString texte = QStringLiteral("Impossible d'ouvrir l'application sur ce téléphone.");
        if (auto *f = qobject_cast<FeuillePartage *>(garde.data()))
            f->annoncer(texte);
        else if (ui::ZoneMessages *z = ui::ZoneMessages::de(garde))
            z->afficher(texte);
    }
    co_return ouvert;
}

// Ends only when the sheet has finished, which lets a caller refresh its data right after awaiting
// it. A null contexte ends the call without a sheet.
QCoro::Task<> recu::partagerDoc(QWidget *contexte, DocNuvra doc, std::optional<QString> entete)
{
    if (!contexte)
        co_return;
    QPointer<FeuillePartage> f = new FeuillePartage(contexte, std::move(doc), std::move(entete));
    auto attente = ui::attendre(f);
    co_await std::move(attente);
    // The sheet is a child of contexte and may already have been destroyed with it.
    if (f)
        f->deleteLater();
}

// ---------------------------------------------------------------------------

OptionFeuille::OptionFeuille(const QString &canal, const QString &titre, const QString &sousTitre, QWidget *parent)
    : QPushButton(titre, parent), m_canal(canal), m_sousTitre(sousTitre),
      m_icone(ui::icone(iconeDe(canal), theme::em(), 22))
{
    // FeuillePartage::option finds the button by this name, so the prefix must stay the same in
    // both places.
    setObjectName(QStringLiteral("option_") + canal);
    setAccessibleName(titre);
    setAccessibleDescription(sousTitre);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
}

QSize OptionFeuille::sizeHint() const
{
    // A second line of text needs 8 more pixels: 60 instead of 52.
    return {360, m_sousTitre.isEmpty() ? 52 : 60};
}

void OptionFeuille::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The one-pixel inset leaves room for the 1.5-pixel focus outline, which is centred on the
    // edge of the shape and would otherwise be cut off.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (isDown() || underMouse() || hasFocus()) {
        p.setPen(hasFocus() ? QPen(theme::em(), 1.5) : Qt::NoPen);
        p.setBrush(isDown() ? theme::couleurDoux().darker(105) : theme::couleurDoux());
        p.drawRoundedRect(r, 12, 12);
    }
    const QRectF pastille(12, (height() - 38) / 2.0, 38, 38);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::couleurDoux());
    p.drawEllipse(pastille);
    // The disc is 38 wide, so an inset of 8 on each side leaves 22, the size the icon was created
    // with.
    m_icone.paint(&p, pastille.adjusted(8, 8, -8, -8).toRect());
    const double x = pastille.right() + 14;
    // The disc ends at 12 + 38 = 50 and the text starts at 64. At the preferred width of 360, that
    // leaves 360 - 64 - 12 = 284 for the text.
    const QRectF zone(x, 0, width() - x - 12, height());
    QFont f = ui::police(1.0, QFont::DemiBold);
    if (m_sousTitre.isEmpty()) {
        p.setFont(f);
        p.setPen(theme::texte());
        p.drawText(zone, Qt::AlignVCenter | Qt::AlignLeft, text());
        return;
    }
    const QFontMetricsF mt(f);
    const QFont fs = ui::police(0.86);
    const QFontMetricsF ms(fs);
    // Centres the two lines and the 2-pixel gap as one block. With a height of 60 and lines of 20
    // and 16, haut is 11, the second line starts at 33 and ends at 49, and 11 pixels remain below.
    const double haut = (height() - mt.height() - ms.height() - 2) / 2.0;
    p.setFont(f);
    p.setPen(theme::texte());
    p.drawText(QRectF(x, haut, zone.width(), mt.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
        mt.elidedText(text(), Qt::ElideRight, zone.width()));
    p.setFont(fs);
    p.setPen(theme::gris());
    p.drawText(QRectF(x, haut + mt.height() + 2, zone.width(), ms.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, ms.elidedText(m_sousTitre, Qt::ElideRight, zone.width()));
}

// ---------------------------------------------------------------------------

FeuillePartage::FeuillePartage(QWidget *parent, DocNuvra doc, std::optional<QString> entete)
    : ui::FeuilleBas(parent), m_doc(std::move(doc))
{
    setObjectName(QStringLiteral("feuillePartage"));
    // On a desktop the sheet is a window-modal dialog: the print and save
    // dialogs it opens must not dismiss it, as a click outside a popup would.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(m_doc.titre);

    // Created without a parent; the scroll area takes ownership in setWidget below.
    auto *interieur = new QWidget;
    auto *colonne = new QVBoxLayout(interieur);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    if (entete) {
        auto *banniere = new QFrame(interieur);
        banniere->setObjectName(QStringLiteral("banniere"));
        banniere->setStyleSheet(
            QStringLiteral("#banniere { background: %1; border-radius: 12px; }").arg(ui::css(theme::couleurDoux())));
        auto *rangee = new QHBoxLayout(banniere);
        rangee->setContentsMargins(12, 10, 12, 10);
        auto *coche = new QLabel(banniere);
        coche->setPixmap(ui::icone(ui::Icone::Coche, theme::em(), 20).pixmap(20, 20));
        rangee->addWidget(coche, 0, Qt::AlignTop);
        auto *texte = new QLabel(*entete, banniere);
        texte->setObjectName(QStringLiteral("entete"));
        texte->setWordWrap(true);
        texte->setFont(ui::police(1.0, QFont::DemiBold));
        ui::teinter(texte, theme::em());
        rangee->addWidget(texte, 1);
        colonne->addWidget(banniere);
        colonne->addSpacing(8);
    }
    // The text is read from m_doc, not from doc, which was moved from in the initialiser list.
    auto *titre = new QLabel(m_doc.titre, interieur);
    titre->setObjectName(QStringLiteral("titreDocument"));
    titre->setWordWrap(true);
    titre->setFont(ui::police(17.0 / 14.0, QFont::DemiBold));
    ui::teinter(titre, theme::texte());
    colonne->addWidget(titre);
    if (!m_doc.sousTitre.isEmpty()) {
        auto *sous = new QLabel(m_doc.sousTitre, interieur);
        sous->setObjectName(QStringLiteral("sousTitreDocument"));
        sous->setWordWrap(true);
        sous->setFont(ui::police(12.0 / 14.0));
        ui::teinter(sous, theme::gris());
        colonne->addWidget(sous);
    }
    colonne->addSpacing(8);
    for (const recu::OptionPartage &o : recu::optionsPartage(m_doc)) {
        auto *b = new OptionFeuille(o.canal, o.titre, o.sousTitre, interieur);
        colonne->addWidget(b);
        QPointer<FeuillePartage> garde(this);
        const QString canal = o.canal;
        // The task is dropped on purpose of the call's form: a QCoro task starts at once and runs
        // on by itself. The lambda captures a guard and a copy of the channel, since o ends with
        // the loop.
        connect(b, &QPushButton::clicked, this, [garde, canal] { CanauxPartage::faire(garde, canal); });
    }
    colonne->addStretch(1);

    auto *defilement = new Defilement(this);
    defilement->setWidget(interieur);
    // The inner widget follows the width of the viewport, so long titles wrap instead of needing
    // the horizontal scroll bar turned off below.
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    contenu()->addWidget(defilement, 1);

    auto *terminer = new ui::BoutonPlein(QStringLiteral("Terminer"), this);
    terminer->setObjectName(QStringLiteral("terminer"));
    // Push buttons in a QDialog are auto-default, so Enter could otherwise trigger this one and
    // close the sheet.
    terminer->setAutoDefault(false);
    connect(terminer, &QPushButton::clicked, this, &QDialog::accept);
    contenu()->addSpacing(8);
    contenu()->addWidget(terminer);

    m_messages = new ui::ZoneMessages(this);
}

OptionFeuille *FeuillePartage::option(const QString &canal) const
{
    // Returns null when the document does not offer that channel, since the constructor creates
    // buttons only for what optionsPartage lists.
    return findChild<OptionFeuille *>(QStringLiteral("option_") + canal);
}

void FeuillePartage::annoncer(const QString &texte)
{
    m_messages->afficher(texte);
}

// QDialog's accept and reject both end here, so "Terminer" and a dismissal follow the same rule.
// If several closes come in while a channel runs, the last result is kept.
void FeuillePartage::done(int r)
{
    // Closed while a channel runs: closes once it has finished, so that the
    // caller that refreshes after the sheet sees the sending.
    if (m_occupee) {
        m_fermeture = r;
        return;
    }
    ui::FeuilleBas::done(r);
}

// Builds the bar hidden, and the caller must place it in a layout and show it. The button and the
// shortcut each hold a copy of action, so whatever it captures must stay valid as long as the page
// can trigger it.
recu::BarreRapport recu::barreRapport(
    QWidget *page, const QString &nom, const QString &texte, std::function<void()> action)
{
    BarreRapport r;
    r.barre = new QFrame(page);
    // The style sheet below selects the bar by this name, so nom must be usable as a style sheet
    // identifier.
    r.barre->setObjectName(nom);
    // Palette roles, not colours: the bar is not rebuilt when the palette
    // changes and must follow it.
    r.barre->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: palette(button); border-top: 1px solid palette(mid); }").arg(nom));
    auto *b = new QHBoxLayout(r.barre);
    b->setContentsMargins(20, 10, 20, 10);
    b->addStretch(1);
    r.bouton = new ui::BoutonPlein(texte, r.barre);
    r.bouton->setObjectName(QStringLiteral("boutonRapport"));
    r.bouton->setIcon(ui::icone(QStringLiteral("description"), ui::encreSurOr(), 20));
    r.bouton->setToolTip(QStringLiteral("Ctrl+P"));
    QObject::connect(r.bouton, &QPushButton::clicked, page, action);
    b->addWidget(r.bouton);
    b->addStretch(1);
    r.barre->hide();
    auto *imprimer = new QAction(page);
    imprimer->setShortcut(QKeySequence::Print);
    // The shortcut works while the focus is on the page or one of its descendants, and needs the
    // addAction call below to be attached to the page.
    imprimer->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QPointer<QPushButton> bouton(r.bouton);
    QObject::connect(imprimer, &QAction::triggered, page, [bouton, action]() {
        // The shortcut obeys the state of the button: while the bar is hidden or the button
        // disabled, it does nothing. The guard covers a bar destroyed before its page.
        if (bouton && bouton->isVisible() && bouton->isEnabled())
            action();
    });
    page->addAction(imprimer);
    return r;
}
