#pragma once
// The display page: theme, reinforced contrast, animations and text size,
// with a live preview. Every choice applies at once (the shell follows the
// preference notifiers); the page rebuilds itself on each change.

#include "platform/ui/navigation.h"

class QScrollArea;
class QWidget;
struct Palette;

class AffichagePage : public ui::Page
{
    Q_OBJECT
public:
    explicit AffichagePage(QWidget *parent = nullptr);
    void reconstruire() override;
    QWidget *corps() const { return m_corps; }

private:
    void demanderReconstruction();
    QWidget *construireCorps();
    QScrollArea *m_defilement;
    QWidget *m_corps = nullptr;
    bool m_demandee = false;
};

// A small box drawn from a palette's own colours: its background and border
// around a wide bar of the action colour and narrow bars of gold and burgundy.
class Nuancier : public QWidget
{
    Q_OBJECT
public:
    explicit Nuancier(const Palette &p, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {64, 28}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_fond, m_bordure, m_em, m_dore, m_bord;
};
