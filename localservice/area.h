#pragma once
// An area of the stand-in service (sign-in, organisations, documents, ...):
// it owns its data, reads its own seed files and adds its own routes. Every
// area is listed once in areas.cpp; State builds them, State::load seeds them
// in that order and registerAllRoutes adds their routes. A handler reaches
// its area's data with call.area<TheArea>().
class QDir;
class QString;

namespace localservice {

class Router;
class State;

class Area {
  public:
    explicit Area(State& state) : state_(state) {}
    virtual ~Area() = default;
    Area(const Area&) = delete;
    Area& operator=(const Area&) = delete;

    // Reads this area's seed files of the data folder (readSeedFile). False
    // with a reason when one is malformed. Runs after the users,
    // organisations and the areas listed above this one were seeded.
    virtual bool seed(const QDir& dataDir, QString* error);
    virtual void addRoutes(Router& router) = 0;

    // The shared memory: users, sessions, organisations, options.
    State& state() const { return state_; }

  private:
    State& state_;
};

} // namespace localservice
