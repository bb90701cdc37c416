// The particle walk: one particle per call, launched on the ring of radius 100 around the
// seed at (150, 150), walked until it sticks to the aggregate or leaves the circle.
#pragma once

constexpr int CENTRE_X = 150;
constexpr int CENTRE_Y = 150;
constexpr int RADIUS_SQUARED = 10000;

void DO_PARTICLE();
