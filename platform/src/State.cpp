#include "platform/State.h"

#include "StateDatabase.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

std::mutex stateMutex;
std::string configured;  // guarded by stateMutex

std::string ChosenDirectory()
{
    {
        std::lock_guard lock(stateMutex);
        if (!configured.empty())
            return configured;
    }
    const char* fromEnvironment = std::getenv("RENPS_STATE_DIR");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0')
        return fromEnvironment;
    return ".renps-state";
}

}  // namespace

namespace platform {

void SetStateDirectory(const std::string& posixPath)
{
    {
        std::lock_guard lock(stateMutex);
        configured = posixPath;
    }
    // Let go of the old folder's database now rather than at the next use; the folder may be removed.
    detail::StateDatabase::Close();
}

std::string StateDirectory()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(ChosenDirectory(), error).lexically_normal();
    // A failure to create shows up where the folder is used, with that call's own error.
    std::filesystem::create_directories(path, error);
    std::string text = path.string();
    // lexically_normal keeps a trailing separator ("a/b/" stays so); one folder, one spelling.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

struct StateChange::Held {
    Held() : connection(detail::StateDatabase::Acquire()), transaction(connection) {}
    detail::StateDatabase::Connection connection;
    detail::StateDatabase::Transaction transaction;
};

StateChange::StateChange() : held_(std::make_unique<Held>()) {}

StateChange::~StateChange() = default;

void StateChange::Commit()
{
    held_->transaction.Commit();
}

}  // namespace platform
