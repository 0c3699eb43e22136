// Texts most objects of a template leave empty, kept in one block made when
// the first of them gets a value: a large template then pays one pointer per
// object for them instead of a string each.
#pragma once
#include <QString>

#include <memory>

template <class Block>
class TvdxRareTexts {
public:
    TvdxRareTexts() = default;
    TvdxRareTexts(const TvdxRareTexts &other) : m_block(other.m_block ? std::make_unique<Block>(*other.m_block) : nullptr) {}
    TvdxRareTexts &operator=(const TvdxRareTexts &other)
    {
        if (this != &other)
            m_block = other.m_block ? std::make_unique<Block>(*other.m_block) : nullptr;
        return *this;
    }

    // An empty text where there is no block.
    const QString &Get(QString Block::*field) const
    {
        static const QString empty;
        return m_block ? (*m_block).*field : empty;
    }
    // An empty value makes no block.
    void Set(QString Block::*field, const QString &value)
    {
        if (!m_block) {
            if (value.isEmpty())
                return;
            m_block = std::make_unique<Block>();
        }
        (*m_block).*field = value;
    }
    // The block for editing in place; none until a text was set.
    Block *Existing() const { return m_block.get(); }

private:
    std::unique_ptr<Block> m_block;
};
