#pragma once

#include <QLatin1StringView>
#include <QString>

#include <array>
#include <cstddef>
#include <utility>

// The names an engine's status lines give its states: one table per engine,
// so each name is written once and every line of a state reads the same.
//
//     enum class Step { Discover, SendData };
//     constexpr StateNames<Step, 2> kSteps {{{
//         {Step::Discover, "Discover device"},
//         {Step::SendData, "Send Data"},
//     }}};
//     emitStatus(QStringLiteral("Success"), kSteps[Step::SendData], details);
template <typename State, std::size_t N>
struct StateNames
{
    std::array<std::pair<State, const char *>, N> names;

    // The state's name; empty for a state the table lacks.
    QString operator[](State state) const
    {
        for (const auto &[each, name] : names) {
            if (each == state)
                return QLatin1StringView(name);
        }
        return QString();
    }

    // Whether every state from 0 to N - 1 has a name, each once (for a
    // static_assert or a test of the engine's table).
    constexpr bool coversEveryState() const
    {
        for (std::size_t index = 0; index < N; ++index) {
            int found = 0;
            for (const auto &entry : names)
                found += std::size_t(entry.first) == index ? 1 : 0;
            if (found != 1)
                return false;
        }
        return true;
    }
};
