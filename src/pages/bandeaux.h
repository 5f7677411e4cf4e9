#pragma once
// The bands shared by many pages: the update banner, the sync banner, the
// fixed footer of the application and the spacer at the end of a page.

#include <QFrame>
#include <QWidget>

class QLabel;

// "Mise à jour disponible…" in white on a fixed blue band while a newer
// build is published; nothing otherwise. A click opens the download link.
class BandeauMiseAJour : public QFrame
{
    Q_OBJECT
public:
    explicit BandeauMiseAJour(QWidget *parent = nullptr);
    QString texte() const;
    void actualiser();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QLabel *m_icone;
    QLabel *m_texte;
};

// The count of refused operations (burgundy) or else of pending ones
// (gold); nothing when both are zero.
class BandeauSync : public QFrame
{
    Q_OBJECT
public:
    explicit BandeauSync(QWidget *parent = nullptr);
    QString texte() const;
    void actualiser();

private:
    QLabel *m_texte;
};

// "Nuvra v0.26.0 · Velmor · <contact line>": one line at the bottom of the
// window, its text at the system's size whatever the text-size preference.
class PiedFixe : public QFrame
{
    Q_OBJECT
public:
    explicit PiedFixe(QWidget *parent = nullptr);
    QString texte() const { return m_texte; }
    static QString ligne();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void actualiser();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont policeLigne() const;
    QString m_texte;
};

// A blank 8 pixels high at the end of a page's scrolling content.
class PiedPage : public QWidget
{
    Q_OBJECT
public:
    explicit PiedPage(QWidget *parent = nullptr) : QWidget(parent) { setFixedHeight(8); }
};
