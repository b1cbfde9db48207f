count = 0
step = 3
r = 0
while r < 3 do
  i = 0
  while i < 499999 do count = (count + step) % 1000; i = i + 1 end
  r = r + 1
end
print("result: " .. count)
