// The ways out of a host that the tables of each host share (2D scene, 3D scene, object layer, and their
// designers), for either object tree: every route that takes a subtree at any depth out of its host, or
// into another host. Before a row, Holder stands under the host's root and holds P; Elsewhere stands in
// another host.
#pragma once

#include <functional>
#include <string>
#include <vector>

template <class N>
struct TWayOut {
  const char* Route;
  std::function<void(N* Holder, N* P, N* Elsewhere)> Do;
  bool IntoOtherHost;  // else it goes nowhere
};

template <class N>
std::vector<TWayOut<N>> WaysOut() {
  return {
      {"its parent's RemoveObject", [](N* H, N* P, N*) { H->RemoveObject(P); }, false},
      {"its grandparent's RemoveObject", [](N* H, N*, N*) { H->Parent()->RemoveObject(H); }, false},
      {"its host's RemoveObject of its root", [](N* H, N*, N*) { H->Scene()->RemoveObject(H->Parent()); }, false},
      {"SetParent(nil)", [](N* H, N*, N*) { H->SetParent(nullptr); }, false},
      {"SetParent to an object of another host", [](N* H, N*, N* E) { H->SetParent(E); }, true},
      {"AddObject of an object of another host", [](N* H, N*, N* E) { E->AddObject(H); }, true},
  };
}

// The same for an object P of a tree whose host is itself a node of another tree (a 2D object in an
// object layer): the ways out of the host for P (Holder, under the host's root, holds P; Elsewhere stands
// in another host of that tree), then the ways out of the host node's own host for the host node
// (HostHolder holds it; HostElsewhere stands in another host of the outer tree).
template <class N, class H>
struct TNestedPlaces {
  N* Holder;
  N* Elsewhere;
  H* HostHolder;
  H* HostElsewhere;
};

template <class N, class H>
struct TNestedWayOut {
  std::string Route;
  std::function<void(N* P, H* Host, const TNestedPlaces<N, H>& W)> Do;
  bool HostLeaves;  // the host node leaves its own host (with P), or P leaves the host node
  bool IntoOtherHost;
};

template <class N, class H>
std::vector<TNestedWayOut<N, H>> NestedWaysOut() {
  std::vector<TNestedWayOut<N, H>> Rows;
  for (const TWayOut<N>& Out : WaysOut<N>())
    Rows.push_back({Out.Route, [Out](N* P, H*, const TNestedPlaces<N, H>& W) { Out.Do(W.Holder, P, W.Elsewhere); },
                    false, Out.IntoOtherHost});
  for (const TWayOut<H>& Out : WaysOut<H>())
    Rows.push_back({std::string("the host: ") + Out.Route,
                    [Out](N*, H* Host, const TNestedPlaces<N, H>& W) { Out.Do(W.HostHolder, Host, W.HostElsewhere); },
                    true, Out.IntoOtherHost});
  return Rows;
}

// The top of the subtree that holds O: O itself, or its last ancestor.
template <class N>
N* TopOf(N* O) {
  while (O->Parent()) O = O->Parent();
  return O;
}
