% The demo: the row-at-a-time functions against the one-call ones, then a
% boundary-value problem and the three pellet shapes.
road
fprintf ('\n');
slab_first_order
fprintf ('\n');
pellets
